/*
 * Gives each test fresh recorders behind the process-wide install points and takes them away
 * afterwards. SetUp keeps a shared_ptr to each recorder it installs, so a test reads through the
 * fixture what the screen asked for through the global. A test starts a screen with call(), moves
 * virtual time through h, and waits with until() for work posted from other threads. CallManager
 * and CallWrapper are singletons that live on between tests, so the state they carry is reset by
 * hand. Fixtures that extend this one run its SetUp before their own steps.
 */
#pragma once
// The world of a calling-screen test: the 320 x 480 window on virtual time, a settings
// store, per-user database and address book of the test's own, a device on Wi-Fi, handset
// services, sound and alerts that record what they were asked.

#include "app/dialogs/CustomPointView.h"
#include "contact/ContactManager.h"
#include "core/FMDataBaseManager.h"
#include "screens/calling/CallingLinkKeys.h"
#include "core/PublicFunction.h"
#include "platform/AlertPresenter.h"
#include "platform/Analytics.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/AddressBookAccess.h"
#include "screens/calling/call/CallViewController.h"
#include "call/CallManager.h"
#include "core/SettingKeys.h"
#include "screens/calling/call/CallWrapper.h"
#include "support/UiHarness.h"
#include "ui/Window.h"
#include "support/RecordingAlerts.h"
#include "support/NotificationLog.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace calling_test {

// Counts what is asked of the sound player.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    void playSystemSound(int id) override { log("system " + QString::number(id)); }
    bool playShortResource(const QString& name, const QString& ext) override
    {
        log("short " + name + "." + ext);
        return true;
    }
    bool playLongResource(const QString& name, const QString& ext, int repeats, double volume) override
    {
        // The whole request becomes one string: "ring", "wav", 3 and 0.5 give "long ring.wav
        // repeats 3 volume 0.5", and a volume of 1.0 is written as "1".
        log(QStringLiteral("long %1.%2 repeats %3 volume %4").arg(name, ext).arg(repeats).arg(volume));
        return true;
    }
    void stop() override { log("stop"); }
    void setLoudSpeaker(bool on) override { log(on ? "loudspeaker on" : "loudspeaker off"); }
    // Matches whole entries, not prefixes: a long sound is found only if its repeats and volume
    // are spelled out too.
    int count(const QString& entry) const
    {
        std::lock_guard g(lock_);
        return int(entries_.count(entry));
    }
    // Returns a copy taken under the lock, so a test can walk it while another thread appends.
    QStringList entries() const
    {
        std::lock_guard g(lock_);
        return entries_;
    }

private:
    void log(const QString& e)
    {
        std::lock_guard g(lock_);
        entries_.append(e);
    }
    // Mutable because the const readers lock it too.
    mutable std::mutex lock_;
    QStringList entries_;
};

using pavo::test::RecordingAlerts;

// Records one notification name, from any thread.
class Posted : public pavo::test::NotificationLog {
public:
    explicit Posted(const QString& name) : NotificationLog(QStringList{name}) {}
};

class CallingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a world that is only partly built.
        ASSERT_TRUE(dir.isValid());
        // Comes before any settings write below, so that those values land in the test's own
        // directory.
        pavo::test::useSettingsIn(dir.path());
        device = std::make_shared<FixedDeviceInfo>();
        device->network_ = NetworkKind::LocalWifi;
        DeviceInfo::install(device);
        handset = std::make_shared<RecordingHandsetServices>();
        HandsetServices::install(handset);
        sound = std::make_shared<RecordingSoundPlayer>();
        SoundPlayer::install(sound);
        alerts = std::make_shared<RecordingAlerts>();
        AlertPresenter::install(alerts);
        analytics = std::make_shared<RecordingAnalytics>();
        Analytics::install(analytics);
        AddressBook::setDefaultPath(dir.filePath("AddressBook.sqlite"));
        AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        ASSERT_TRUE(FMDataBaseManager::shareInstance().createUserDatabase(dir.filePath("user.db")));

        settings::accountId.setValue("1001");
        // The direct-call tests compare the MD5 of this password, and the platform tests hash the
        // same literal for their registrar, so all of them change together.
        settings::accountPassword.setValue("123456");
        settings::mobile.setValue("13900139000");
        settings::currentCountryCode.setValue("+86");
        settings::isChinaAccount.setValue(true);
        settings::dialModeType.setValue(1);
        // Today's tip was shown already, unless a test says otherwise.
        seed(settings::directCallDate.key(), today());
        CallWrapper::shareCallWrapper().setIsCalling(false);
        // The bridge outlives a test: no number dialled by an earlier one.
        CallManager::shareInstance().setCallNumber(QString());
    }

    void TearDown() override
    {
        // A screen still up is closed, so that nothing outlives the test's world.
        if (auto screen = CallWrapper::shareCallWrapper().callViewController(); screen && !screen->isClosed())
            screen->clickHangupBtn();
        // Lets a closing screen's timers run out while the recorders are still installed. A
        // failure text stays up for one second, so two seconds cover it.
        h.advance(2000);
        h.settle();
        ScreenCatalogue::offer(callingLinks::contactChooserDuringCall, nullptr);
        ScreenCatalogue::offer(shellLinks::clearDialInput, nullptr);
        // Let go of before the file disappears: dir is deleted with the fixture, after TearDown.
        FMDataBaseManager::shareInstance().setUserDatabaseHandle(nullptr);
        AddressBook::setDefaultPath(QString());
        Analytics::install(nullptr);
        AlertPresenter::install(nullptr);
        SoundPlayer::install(nullptr);
        HandsetServices::install(nullptr);
        DeviceInfo::install(nullptr);
        pavo::test::dropSettings();
    }

    static void seed(const QString& key, const QString& value) { pavo::test::seed(key, value); }
    // Reads the harness clock, not the system date, so the seeded day agrees with virtual time.
    QString today() { return h.clock().now().toString("yyyy-MM-dd"); }

    // Starts a call as the dial pad would.
    std::shared_ptr<CallViewController> call(const QString& number, const QString& name = QString(),
                                             int recordID = CallInfoNode::kNoRecordID)
    {
        auto node = std::make_shared<CallInfoNode>();
        // Stored as typed; any dialling prefix is added later, as when 13800138000 goes out as
        // 013800138000.
        node->setCalleePhone(number);
        node->setCalleeName(name);
        node->setCalleeRecordID(recordID);
        CallWrapper::shareCallWrapper().initiatingCall(node);
        h.settle();
        // The shared_ptr keeps the screen readable after it closes, so tests can still check
        // isClosed().
        return CallWrapper::shareCallWrapper().callViewController();
    }

    // Until `done` (work posted from the engine's and the registration's threads), with a
    // real-time limit.
    bool until(const std::function<bool()>& done, int ms = 5000) { return h.pumpUntil(done, ms); }

    // Looks only at the window's direct subviews and needs both type and tag to match; nullptr
    // means no tip is showing.
    CustomPointView* tipView()
    {
        for (QWidget* w : h.window().subviews())
            if (auto* tip = dynamic_cast<CustomPointView*>(w); tip && tip->tag() == CallWrapper::kCallTipViewTag)
                return tip;
        return nullptr;
    }

    // The database is new for each test, so tests can expect absolute counts, such as 1 after one
    // call.
    int recordCount() { return int(ContactManager::shareInstance().myRecordEngine().allRecord().size()); }

    // Declared first, so it is destroyed last, after the recorders and the directory.
    pavo::test::UiHarness h;
    QTemporaryDir dir;
    std::shared_ptr<FixedDeviceInfo> device;
    std::shared_ptr<RecordingHandsetServices> handset;
    std::shared_ptr<RecordingSoundPlayer> sound;
    std::shared_ptr<RecordingAlerts> alerts;
    std::shared_ptr<RecordingAnalytics> analytics;
};

} // namespace calling_test
