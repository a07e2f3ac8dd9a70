#pragma once

#include "core/NotificationNames.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The daily check-in without its screen: the screen's configuration from the stored
// check-in settings, the account's state of the day, the success description, and what a
// check-in reply leaves behind (the day's state, the reward text, the sign record).
// Per-account settings are "<account id>_<base key>". Main thread only.
class SignFlow {
public:
    // Per-account base keys.
    static constexpr char kSignFirstOneDay[] = "kSignFirstOneDay";
    static constexpr char kSignStateOneDay[] = "kSignStateOneDay";
    static constexpr char kSignRewardTimer[] = "kSignRewardTimer";
    static constexpr char kSignNewUserTipsShowFlag[] = "kSignNewUserTipsShowFlag";
    static constexpr char kSignNewUserTipsShowFirstStep[] = "kSignNewUserTipsShowFirstStep";
    // The reply notification of request type 22 (what other listeners hear).
    static constexpr const char* kCheckinFinish = notificationNames::checkinFinish;
    static constexpr int kRequestType = 22;
    // The client's own texts.
    static constexpr char kRepeatedTitle[] = "重复签到!";
    static constexpr char kNetworkText[] = "网络不给力，请稍后再试!";
    static constexpr char kBusyText[] = "系统繁忙，请稍后再试";
    static constexpr char kDefaultHeartTarget[] = "534";

    enum DayState { FirstVisit = 0, CheckedIn = 1, Repeated = 2, Failed = 3 };

    // The screen's configuration, built once when it loads.
    struct Config {
        int firstInLeftTime = 4;   // the count at which the wait ends: the stored wait + 1
        int secondInLeftTime = 4;
        QString successTitle;
        QString successDesc;
        QString failedTitle;
        QString failedDesc;
        QString heartTitle;
        QString heartTarget;
    };
    static Config createConfig();

    // The success description: the wait, the reward minutes (from `rewardText` "5分钟", else
    // the account's last reward text, else the configured minutes) and the streak's days.
    static QString signRewardDescriptionWithAdTime(int waitSeconds, const QString& rewardText);

    // The account's state of the day: FirstVisit when it has not checked in since today's
    // start, else the stored state; Failed without an account.
    static int signState();
    // Today's start and end in the handset's zone, from the calendar's start of day (a
    // day need not begin at midnight).
    static std::optional<std::pair<QDateTime, QDateTime>> todayBounds();

    // Class-level questions of the check-in screen.
    static bool checkInIsOpen() { return true; }
    static bool showCheckInEnteranceInMore() { return true; }
    static bool showCkeckInEnteranceInDial() { return true; }
    static bool showCheckInEnteranceInActivity() { return true; }
    static bool isFirstInSignViewOnDay();
    static bool hasCheckIn() { return !isFirstInSignViewOnDay(); }
    static bool showCheckInNewUserTips();
    static void hasUsedCheckinNewUserTips();
    static bool isFinishedGuideFirstStep();
    static void finishedGuideFirstStep();

    // What a reply leaves behind. Result 0 (checked in) and 1 (already today) store the
    // state, the moment and the reward text and add a sign record; anything else (no result
    // included) stores the failed state, and result 11 has a text for an alert.
    struct Outcome {
        enum Kind { CheckedIn, Repeated, Failed };
        Kind kind = Failed;
        int minutes = 0;
        QString rewardText;  // "%d分钟" after result 0, "" after 1
        QString alertText;   // result 11: the server's reason, or the busy text
    };
    static Outcome applyReply(const QVariantMap& reply);
};

// The check-in request. It belongs to the process, not to the screen that sends it: the
// server credits the minutes whatever becomes of the screen, so a reply that arrives after
// the screen has gone is still recorded; only telling the screen is skipped.
class SignRequest {
public:
    static SignRequest& shareInstance();

    using Done = std::function<void(const SignFlow::Outcome&)>;
    // Sends request type 22. `done` hears the outcome while `listener` is alive; a newer
    // request of the type replaces the one outstanding (whose end is then not recorded).
    void startSign(std::weak_ptr<void> listener, Done done);
    bool isPending() const { return pending_; }

private:
    SignRequest();
    void signResult(const QVariantMap& reply);

    bool pending_ = false;
    quint64 serial_ = 0;
    std::weak_ptr<void> listener_;
    Done done_;
};
