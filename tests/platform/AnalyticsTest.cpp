// The analytics service: the desktop backend's log file and the recording backend.
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The label column is written only when there is a label: an event without one ends after its id,
// with no trailing tab.
TEST(Analytics, TheFileBackendAppendsOneLinePerEventWithTimeIdAndLabel)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("analytics.log");
    // The fourth QTime argument is milliseconds, so 7, 8, 9, 10 is stamped as 07:08:09.010 in each
    // line expected below.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 10), QTimeZone::utc()));
    Clock::install(clock);
    {
        FileAnalytics a(path);
        a.logEvent("tabbar_click_dail");
        a.logEvent("Dial_click_call", "13800138000");
        // Tab parts the fields and newline ends the entry, so either one inside an id or label has
        // to become a space: "two\nlines" is logged as "two lines".
        a.logEvent("bad\tid", "two\nlines");  // stays one line
        a.logEvent(QString());                  // nothing to log
    }
    FileAnalytics again(path);  // a later run appends
    again.logEvent("SystemMessageShow");
    // The clock is put back before the checks, since a failing ASSERT returns at once and would
    // leave the manual clock installed for later tests.
    Clock::install(nullptr);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"2026-05-06T07:08:09.010+00:00\ttabbar_click_dail",
                                  "2026-05-06T07:08:09.010+00:00\tDial_click_call\t13800138000",
                                  "2026-05-06T07:08:09.010+00:00\tbad id\ttwo lines",
                                  "2026-05-06T07:08:09.010+00:00\tSystemMessageShow"}));
}

TEST(Analytics, TheDefaultBackendLogsIntoTheDataFolderAndAnInstalledOneTakesOver)
{
    pavo::test::testHome();
    auto recording = std::make_shared<RecordingAnalytics>();
    Analytics::install(recording);
    Analytics::event("ThirtyMinuets_show_qq_tips");
    Analytics::event("Dial_click_call", "x");
    // events() holds the ids alone, while entries() joins a label to its id with a colon.
    EXPECT_EQ(recording->events(), (QStringList{"ThirtyMinuets_show_qq_tips", "Dial_click_call"}));
    EXPECT_EQ(recording->entries(), (QStringList{"ThirtyMinuets_show_qq_tips", "Dial_click_call:x"}));
    EXPECT_EQ(recording->count("Dial_click_call"), 1);
    Analytics::install(nullptr);
    auto* file = dynamic_cast<FileAnalytics*>(&Analytics::shared());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->path().endsWith("/pavo/analytics.log"));
    Analytics::event("tabbar_click_contact");
    EXPECT_TRUE(QFile::exists(file->path()));
}
