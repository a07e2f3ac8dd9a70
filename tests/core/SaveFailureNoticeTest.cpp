// The person hears in words, once a run, that the settings cannot be saved and why.
#include "core/SaveFailureNotice.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/DictionaryWriter.h"
#include "platform/Scheduler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Checks the wording of the save-failure alert and that two failing writers together raise just
// one. The second test replaces the process-wide clock, scheduler and presenter with test ones, so
// a failed write travels through the installed notice and the scheduler into `shown`. Those
// replacements are global, so the test takes them out again at its end.
struct RecordingAlerts : AlertPresenter {
    std::vector<std::pair<int, QString>> shown;
    void showMessageBox(int tag, const QString& title, const QString& content, const QString& cancel,
                        const QString&, AlertDelegate*) override
    {
        // The three texts are joined with "|" so one string can be checked from both ends: it
        // starts with the title and reason and ends with the button.
        shown.emplace_back(tag, title + "|" + content + "|" + cancel);
    }
    std::shared_ptr<ProgressAlert> showProcessBox(int, const QString&, AlertDelegate*) override { return nullptr; }
};

} // namespace

TEST(SaveFailureNotice, SaysWhyInWords)
{
    const struct {
        int code;
        const char* says;
    } cases[] = {
        {ENOSPC, "磁盘已满（/home/u/.config/pavo）"},
        {EDQUOT, "磁盘配额已用完（/home/u/.config/pavo）"},
        {EROFS, "/home/u/.config/pavo 所在的磁盘只能读取，不能写入"},
        {EACCES, "没有写入 /home/u/.config/pavo 的权限"},
        {ENOENT, "文件夹 /home/u/.config/pavo 已不存在"},
    };
    for (const auto& c : cases) {
        const QString message =
            SaveFailureNotice::messageOf({"/home/u/.config/pavo/settings.plist", c.code, "the system's words"});
        // The reason names the folder and not the file: "/home/u/.config/pavo/settings.plist" is
        // reported as "/home/u/.config/pavo".
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("设置无法保存：") + QString::fromUtf8(c.says) + "。"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8("退出客户端，这些更改将会丢失"))) << message.toStdString();
    }
    // A number without words of its own: the system's.
    EXPECT_EQ(SaveFailureNotice::reasonOf(0, "/d", "bad values"), QString::fromUtf8("bad values（/d）"));
}

TEST(SaveFailureNotice, TheFirstFailureOfARunIsShownOnceInTheWindow)
{
    auto clock = std::make_shared<ManualClock>();
    auto scheduler = std::make_shared<VirtualScheduler>(clock);
    Scheduler::install(scheduler);
    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::install(alerts);
    SaveFailureNotice::install();
    QTemporaryDir dir;
    // Takes the place of the real file write. A failure is the false return together with both out
    // parameters, so no full disk is needed.
    auto refuse = [](const QString&, const QVariantMap&, QString* error, int* code) {
        *error = "full";
        *code = ENOSPC;
        return false;
    };
    {
        DictionaryWriter settings(dir.filePath("settings.plist"), refuse);
        DictionaryWriter credentials(dir.filePath("credentials.plist"), refuse);
        settings.write({{"a", 1}});
        credentials.write({{"b", 2}});
        settings.flush();
        credentials.flush();
    }
    // The alert is counted after the scheduler has run its pending work, when both writers are
    // already destroyed.
    scheduler->runPending();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].first, SaveFailureNotice::kAlertTag);
    EXPECT_TRUE(alerts->shown[0].second.startsWith(QString::fromUtf8("提示|设置无法保存：磁盘已满")))
        << alerts->shown[0].second.toStdString();
    EXPECT_TRUE(alerts->shown[0].second.endsWith(QString::fromUtf8("|我知道了")));
    // An empty notice and null installs keep later tests in this process from reaching this test's
    // objects.
    DictionaryWriter::setFailureNotice({});
    AlertPresenter::install(nullptr);
    Scheduler::install(nullptr);
}
