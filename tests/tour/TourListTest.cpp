// The tour's one list runs every feature's steps: each entry a <Feature>TourSteps.cpp beside
// the screens (or a walk across the groups in tools/pavo-tour/walk/) defines for the tour
// stands in tools/pavo-tour/TourGroups.def, once (a steps file whose entry is not listed would
// never run). And docs/tour.md lists the steps of the groups' tables as the tour runs them,
// read from the tables without a tour.
#include "DocumentedSteps.h"
#include "TourDriver.h"
#include "TourSteps.h"

#include "core/SettingKeys.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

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

// Every group of the list run by a driver that lists the steps only: no client, no step's body,
// every row of a table whatever its condition. docs/tour.md lists the same steps in the same
// order: a step added, renamed or moved in a table without its line there fails, naming it.
TEST(TourList, TheDocListsTheStepsOfTheTablesInTheirOrder)
{
    // A request that slips through goes nowhere: nothing listens on the discard port.
    settings::mainServerAddress.setValue(QStringLiteral("http://127.0.0.1:9"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TourContext context;
    context.launch = [](QString* why) {
        *why = QStringLiteral("no client in this test");
        return false;
    };
    context.relaunch = context.relaunchFresh = context.launch;
    context.smsPasswordTo = context.smsCodeTo = [](const QString&) { return QString(); };
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    QStringList tables;
    {
        TourDriver tour(TourDriver::Client{[] { return nullptr; }, [] { return nullptr; }}, folder.path(), out);
        tour.listStepsOnly();
        tour.setWaitLimit(50);
        runTourSteps(tour, context);
        tables = tour.listed();
    }
    std::fclose(out);

    const QStringList documented = documentedSteps();
    ASSERT_FALSE(documented.isEmpty()) << "docs/tour.md has no step list between its markers";
    ASSERT_GT(tables.size(), 100);
    const DocDifference d = differenceFromTheDoc(documented, tables);
    EXPECT_TRUE(d.missing.isEmpty()) << "steps of the tables that docs/tour.md does not list: "
                                     << d.missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(d.extra.isEmpty()) << "steps docs/tour.md lists that no table holds: "
                                   << d.extra.join(QStringLiteral(", ")).toStdString();
    const std::string all = tables.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(documented == tables) << "docs/tour.md should list, one name a line:\n" << all;
}

#endif
