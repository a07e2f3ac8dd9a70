// The tour's one list runs every feature's steps: each entry a <Feature>TourSteps.cpp beside
// the screens (or a walk across the groups in tools/pavo-tour/walk/) defines for the tour
// stands in tools/pavo-tour/TourGroups.def, once (a steps file whose entry is not listed would
// never run).
#include "TourSteps.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#ifdef PAVO_TOUR_STEPS

TEST(TourList, EveryFeaturesStepsFileHasItsEntriesInTheListOnce)
{
    QSet<QString> listed;
    for (const TourGroup& group : tourGroups()) {
        const QString name = QString::fromLatin1(group.name);
        EXPECT_FALSE(listed.contains(name)) << name.toStdString() << " stands twice in the list";
        listed << name;
    }
    const QRegularExpression entry(QStringLiteral("^bool (\\w+)\\(TourDriver& tour, const TourContext&"),
                                   QRegularExpression::MultilineOption);
    QStringList paths;
    for (const char* folder : {PAVO_SOURCE_DIR "/src", PAVO_SOURCE_DIR "/tools/pavo-tour/walk"})
        for (QDirIterator it(QString::fromUtf8(folder), {QStringLiteral("*TourSteps.cpp")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            paths << it.next();
    int files = 0;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        int entries = 0;
        for (auto m = entry.globalMatch(text); m.hasNext(); ++entries) {
            const QString name = m.next().captured(1);
            EXPECT_TRUE(listed.contains(name)) << path.toStdString() << ": " << name.toStdString() << " is not in the list";
        }
        EXPECT_GT(entries, 0) << path.toStdString() << " defines no entry of the tour";
    }
    EXPECT_GT(files, 10);
}

#endif
