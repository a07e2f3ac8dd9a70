// Every group of the tour's list run where nothing is found (no client launched, no window,
// no tab bar, no platform): each group's first step fails and says why, and no step takes
// the tour down with it.
#include "TourDriver.h"
#include "TourSteps.h"

#include "core/SettingKeys.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#ifdef PAVO_TOUR_STEPS

namespace {

std::string readAll(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f))
        text += buf;
    return text;
}

TEST(TourOnNothing, EveryGroupsFirstStepFailsWithItsReasonAndNoneCrashes)
{
    // A request that slips through goes nowhere: nothing listens on the discard port.
    settings::mainServerAddress.setValue(QStringLiteral("http://127.0.0.1:9"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TourContext context;
    context.account = QStringLiteral("13800138000");
    context.password = QStringLiteral("123456");
    context.launch = [](QString* why) {
        *why = QStringLiteral("no client in this test");
        return false;
    };
    context.relaunchFresh = context.launch;
    context.signedIn = [] { return false; };
    context.smsPasswordTo = [](const QString&) { return QString(); };
    context.smsCodeTo = [](const QString&) { return QString(); };

    const QRegularExpression stepLine(QStringLiteral("^step \\d+ (\\S+): (ok|FAILED)(?: \\((.*)\\))?"),
                                      QRegularExpression::MultilineOption);
    ASSERT_FALSE(tourGroups().empty());
    for (const TourGroup& group : tourGroups()) {
        SCOPED_TRACE(group.name);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        {
            TourDriver tour(TourDriver::Client{[] { return nullptr; }, [] { return nullptr; }},
                            folder.filePath(QString::fromLatin1(group.name)), out);
            // Nothing comes, however long one waits.
            tour.setWaitLimit(50);
            group.entry(tour, context);
            tour.settle();
            EXPECT_GE(tour.failures(), 1);
        }
        const QString printed = QString::fromStdString(readAll(out));
        std::fclose(out);
        const QRegularExpressionMatch first = stepLine.match(printed);
        ASSERT_TRUE(first.hasMatch()) << printed.toStdString();
        EXPECT_EQ(first.captured(2), QStringLiteral("FAILED")) << printed.toStdString();
        EXPECT_FALSE(first.captured(3).trimmed().isEmpty()) << "no reason given: " << printed.toStdString();
    }
}

} // namespace

#endif
