/*
 * Turns stored settings and server replies into what the check-in screen shows and what is
 * remembered for the day. A reply to startSign() passes through signResult() to applyReply(),
 * which writes the result under keys of the signed-in account. signState() and
 * isFirstInSignViewOnDay() read it back and compare the stored moment with today's start, so a new
 * day needs no reset. One request counts at a time, told from older ones by its serial.
 */
#include "screens/promotions/checkin/SignFlow.h"

#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/common/SignRecord.h"

using Resources::localized;

namespace {

// Used where the stored number is missing or zero; for the waits, also where it is negative.
constexpr int kDefaultWait = 3;
constexpr int kDefaultRewardMinutes = 1;
constexpr int kDefaultStreakDays = 7;

QString accountId() { return settings::accountId.value(); }
// The account is read anew at each call, so the key follows whoever is signed in at that moment.
QString accountKey(const char* base) { return PublicFunction::userKey(accountId(), QLatin1String(base)); }
QString text(const char* key) { return PublicFunction::getLocalStringDataValue(QLatin1String(key)); }
// A stored number; 0 when none (the configuration stores "0" for a missing one).
int number(const char* key) { return int(ReplyValue::integerValue(text(key))); }
QString textOr(const char* key, const char* fallbackKey)
{
    const QString stored = text(key);
    return stored.isEmpty() ? localized(fallbackKey) : stored;
}

} // namespace

SignFlow::Config SignFlow::createConfig()
{
    Config c;
    const int firstWait = number("kSignFirstInLeftTime");
    const int secondWait = number("kSignSecondInLeftTime");
    // The count ends one above the wait: a stored 5 gives 6, and none stored gives 3 + 1 = 4.
    c.firstInLeftTime = firstWait > 0 ? firstWait + 1 : kDefaultWait + 1;
    c.secondInLeftTime = secondWait > 0 ? secondWait + 1 : kDefaultWait + 1;
    c.successTitle = textOr("kSignSuccessTitle", "checkin_success_title");
    // The text names the wait itself, without the added one. The empty reward text makes the
    // description fall back to the account's last reward, then to the configured minutes.
    c.successDesc = signRewardDescriptionWithAdTime(firstWait > 0 ? firstWait : kDefaultWait, QString());
    c.failedTitle = textOr("kSignFailedTitle", "checkin_failed_title");
    c.failedDesc = textOr("kSignFailedDesc", "checkin_failed_desc");
    c.heartTitle = textOr("kSignHeartTitle", "checkin_heart_button");
    const QString target = text("kSignHeartTarget");
    c.heartTarget = target.isEmpty() ? QLatin1String(kDefaultHeartTarget) : target;
    return c;
}

QString SignFlow::signRewardDescriptionWithAdTime(int waitSeconds, const QString& rewardText)
{
    const int stored = number("kSignSuccessDescLeft");
    const int days = stored != 0 ? stored : kDefaultStreakDays;
    const QString reward = rewardText.isEmpty() ? PublicFunction::getLocalStringDataValue(accountKey(kSignRewardTimer))
                                                : rewardText;
    qint64 minutes = 0;
    if (!reward.isEmpty()) {
        // "5分钟": the number before the unit.
        minutes = ReplyValue::integerValue(reward.size() > 1 ? reward.chopped(1) : reward);
    } else {
        const int configured = number("kSignSuccessDescReward");
        minutes = configured != 0 ? configured : kDefaultRewardMinutes;
    }
    // The order must match the template's places: wait, minutes, days. A wait of 3 with "5分钟" and
    // no stored streak fills in 3, 5 and 7.
    return Resources::fillTemplate(localized("checkin_success_desc"),
                                   {QString::number(waitSeconds), QString::number(minutes), QString::number(days)});
}

std::optional<std::pair<QDateTime, QDateTime>> SignFlow::todayBounds()
{
    const QTimeZone zone = Clock::shared().timeZone();
    // The date is taken after the change of zone: 23:30 UTC is already the next day in a zone
    // eight hours ahead.
    const QDate today = Clock::shared().now().toTimeZone(zone).date();
    const QDateTime start = today.startOfDay(zone);
    const QDateTime end = today.endOfDay(zone);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return std::make_pair(start, end);
}

namespace {

// The moment of the account's last credited reply; invalid without one.
QDateTime lastCheckIn() { return PublicFunction::getLocalIdDataValue(accountKey(SignFlow::kSignFirstOneDay)).toDateTime(); }

} // namespace

// The stored state counts only if the stored moment is not before today's start. Since a failed
// reply stores no moment, an account without a credited reply today stays at FirstVisit after a
// failure.
int SignFlow::signState()
{
    if (accountId().isEmpty())
        return Failed;
    const QDateTime last = lastCheckIn();
    if (!last.isValid())
        return FirstVisit;
    const auto bounds = todayBounds();
    if (!bounds)
        return Failed;
    if (last < bounds->first)
        return FirstVisit;
    return int(ReplyValue::integerValue(PublicFunction::getLocalIdDataValue(accountKey(kSignStateOneDay))));
}

// False also without an account or without valid day bounds, and hasCheckIn() then answers true.
bool SignFlow::isFirstInSignViewOnDay()
{
    if (accountId().isEmpty())
        return false;
    const QDateTime last = lastCheckIn();
    if (!last.isValid())
        return true;
    const auto bounds = todayBounds();
    return bounds && last < bounds->first;
}

// True once hasUsedCheckinNewUserTips() has stored "1" for this account; any other stored text
// reads as false.
bool SignFlow::showCheckInNewUserTips()
{
    return PublicFunction::getLocalStringDataValue(accountKey(kSignNewUserTipsShowFlag)) == QLatin1String("1");
}

void SignFlow::hasUsedCheckinNewUserTips() { PublicFunction::setLocalDataString(QStringLiteral("1"), accountKey(kSignNewUserTipsShowFlag)); }

bool SignFlow::isFinishedGuideFirstStep()
{
    return PublicFunction::getLocalStringDataValue(accountKey(kSignNewUserTipsShowFirstStep)) == QLatin1String("1");
}

void SignFlow::finishedGuideFirstStep()
{
    PublicFunction::setLocalDataString(QStringLiteral("1"), accountKey(kSignNewUserTipsShowFirstStep));
}

SignFlow::Outcome SignFlow::applyReply(const QVariantMap& reply)
{
    Outcome out;
    const QString account = accountId();
    qint64 result = -1;
    const bool hasResult = ReplyValue::resultCode(reply, &result);
    // Read once, so the stored moment and the sign record carry the same time.
    const QDateTime now = Clock::shared().now();
    if (hasResult && (result == 0 || result == 1)) {
        out.kind = result == 0 ? Outcome::CheckedIn : Outcome::Repeated;
        out.minutes = int(ReplyValue::integerValue(ReplyValue::map(reply.value("sign_result")).value("present_minute")));
        out.rewardText = result == 0 ? QStringLiteral("%1分钟").arg(out.minutes) : QString("");
        // Without an account the outcome is still returned, but nothing is stored.
        if (!account.isEmpty()) {
            PublicFunction::setLocalIdDataValue(result == 0 ? CheckedIn : Repeated, accountKey(kSignStateOneDay));
            // A repeat writes the moment too; without it signState() would go on answering
            // FirstVisit instead of Repeated.
            PublicFunction::setLocalIdDataValue(now, accountKey(kSignFirstOneDay));
            PublicFunction::setLocalDataString(out.rewardText, accountKey(kSignRewardTimer));
            SignRecord::insertSignRecord(SignRecord(account, out.minutes, now));
        }
        return out;
    }
    out.kind = Outcome::Failed;
    // Only the state changes here; the moment of an earlier credited reply stays as it was.
    if (!account.isEmpty())
        PublicFunction::setLocalIdDataValue(int(Failed), accountKey(kSignStateOneDay));
    // Other failures leave the alert text empty.
    if (hasResult && result == 11) {
        const QString reason = ReplyValue::text(reply.value("reason"));
        out.alertText = reason.isEmpty() ? QString::fromUtf8(kBusyText) : reason;
    }
    return out;
}

// ---- the request ----

SignRequest& SignRequest::shareInstance()
{
    // Never deleted, which the reply callback relies on, as it captures a plain `this`.
    static SignRequest* instance = new SignRequest;  // lives for the process
    return *instance;
}

SignRequest::SignRequest() = default;

void SignRequest::startSign(std::weak_ptr<void> listener, Done done)
{
    listener_ = std::move(listener);
    done_ = std::move(done);
    pending_ = true;
    // If request 2 starts while 1 is outstanding, the reply to 1 finds serial_ at 2 and returns,
    // leaving pending_ set for request 2.
    const quint64 serial = ++serial_;
    WebServerController::sharedInstance().requestHttpServer(
        0, SignFlow::kRequestType, {}, [this, serial](const std::optional<QVariantMap>& reply) {
            // Only the end of the request outstanding: a newer one replaced the others.
            if (serial != serial_)
                return;
            // Cleared before the outcome is delivered, so `done` already sees isPending() as
            // false. An empty reply ends the request here, with nothing recorded and `done` not
            // called.
            pending_ = false;
            if (reply)
                signResult(*reply);
        });
}

void SignRequest::signResult(const QVariantMap& reply)
{
    const SignFlow::Outcome outcome = SignFlow::applyReply(reply);
    // Moved out before the call, so a `done` that starts another request can set a new done_
    // without replacing the function still running.
    Done done = std::move(done_);
    done_ = nullptr;
    if (listener_.lock() && done)
        done(outcome);
}
