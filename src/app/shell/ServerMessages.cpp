// The client's side of the platform's server: the requests, their replies, the re-login and
// the password check, the update and expiry alerts.
#include "app/shell/ServerMessages.h"

#include "app/shell/PageRouter.h"
#include "app/shell/PavoApplication.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/AccountRecord.h"
#include "core/ArchivedList.h"
#include "core/NetPhoneServerController.h"
#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/ReplyValue.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "core/SysMessageObj.h"
#include "core/WebServerController.h"
#include "core/pavo_md5.h"
#include "platform/Clock.h"
#include "platform/HandsetServices.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "ui/AlertView.h"

#include <QDate>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcDelegate)

using namespace ui;

namespace {

QString md5(const QString& text) { return pavo_md5::shareUtility().md5(text); }
using Resources::localized;

// Why the login screen shows after the server refused the stored and the new password.
constexpr char kPasswordInvalidText[] = "您的账号密码已失效，请重新登录";

// "flag=<stored flag>" when a flag is stored, else the empty text.
QString flagData(const SettingKey<QString>& key)
{
    // With no stored flag the whole field is left out, unlike getSysMessage(), which sends it
    // empty.
    const QString flag = key.value();
    return flag.isEmpty() ? QString("") : NetPhoneServerController::requestData({{"flag", flag}});
}

// Version texts compared by their runs of digits as numbers: "2.10" is newer than "2.9".
int compareVersions(const QString& a, const QString& b)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<qulonglong> x, y;
    // A run of digits too long for 64 bits converts to 0.
    for (auto it = digits.globalMatch(a); it.hasNext();)
        x << it.next().captured().toULongLong();
    for (auto it = digits.globalMatch(b); it.hasNext();)
        y << it.next().captured().toULongLong();
    // The shorter list is padded with zeros, so "2.1" equals "2.1.0". For "2.10" and "2.9" the
    // lists are {2, 10} and {2, 9}: the first pair is equal, the second decides and the result is
    // 1.
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qulonglong u = x.value(i, 0), v = y.value(i, 0);
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}

// Trailing white space and line ends.
QString trimEnd(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

ServerMessages::ServerMessages(Shell& shell) : shell_(shell) {}

// The handlers capture this object, so they must be gone from the notification center before it
// is.
ServerMessages::~ServerMessages() { stopObserving(); }

void ServerMessages::request(int type, const QString& data)
{
    // Text travels as the "data" field of the map that the other overload sends.
    request(type, QVariantMap{{QStringLiteral("data"), data}});
}

void ServerMessages::request(int type, const QVariantMap& info)
{
    shell_.sendRequest(type, info);
}

void ServerMessages::stopObserving() { NotificationCenter::defaultCenter().removeObserver(this); }

void ServerMessages::observeReplies()
{
    auto& center = NotificationCenter::defaultCenter();
    // Dropped first, so that a second call does not leave every handler registered twice and each
    // reply handled twice.
    center.removeObserver(this);
    auto on = [this, &center](const char* name, std::function<void(const QVariantMap&)> handler) {
        center.addObserver(this, QString::fromLatin1(name),
                           [handler = std::move(handler)](const Notification& n) { handler(n.userInfo); });
    };
    on(notificationNames::defaultConfigFinish, [this](const QVariantMap& r) {
        saveDefaultServerInfo(r);
        // The recharge tab's goods depend on the feature switch this reply sets; a goods reply
        // may have come before it.
        saveRechargeList();
    });
    // The template configuration was stored by the request road already.
    on(notificationNames::templateConfigFinish, [](const QVariantMap&) {});
    on(notificationNames::getSysMessageFinish, [this](const QVariantMap& r) { saveMessageInfo(r); });
    on(notificationNames::checkRechargeFinish, [this](const QVariantMap& r) { saveCheckRechargeInfo(r); });
    // The notification only says that goods arrived; saveRechargeList() reads them from the
    // settings, not from the reply.
    on(notificationNames::goodsConfigFinish, [this](const QVariantMap&) { saveRechargeList(); });
    on(notificationNames::updateVersion, [this](const QVariantMap&) { displayUpdateView(); });
    on(notificationNames::tokenReportFinish, [this](const QVariantMap& r) { receiveTokenReportData(r); });
    on(notificationNames::pushFeedbackFinish, [](const QVariantMap&) {});
    on(notificationNames::userInfoFinish, [this](const QVariantMap& r) { receiveUserInfoData(r); });
    on(notificationNames::updateVpsArray, [this](const QVariantMap&) { handleUpdateVPS(); });
    on(notificationNames::recordInstallNumberFinish, [this](const QVariantMap& r) { receiveRecordInstallNumber(r); });
    on(notificationNames::signErrorEvent, [this](const QVariantMap& r) { handleSignError(r); });
    // Not a handler of the login reply (the login screens are): it ends the re-login, and
    // a re-login the platform refused is a refused sign-in.
    on(notificationNames::phoneLoginFinish, [this](const QVariantMap& r) {
        // The gate hears of each login reply, whoever asked for it, and before a branch is chosen,
        // so a re-login is ended even when the password check takes the reply. Its answer tells
        // whether this reply may be handled as a re-login's.
        const bool reLogin = reLoginGate_.finished(ReplyValue::resultIs(r, 0), Clock::shared().now().toMSecsSinceEpoch());
        // While the check runs, the login replies belong to it. A refusal is then one step of the
        // check and must not reach reLoginReplied(), which would drop the sign-in before the check
        // has its outcome.
        if (passwordCheck_.running()) {
            if (const auto outcome = passwordCheck_.replied(r))
                passwordChangeChecked(*outcome);
        } else if (reLogin) {
            reLoginReplied(r);
        }
    });
}

// ---- requests ----

void ServerMessages::runActivationRequests()
{
    // Sent with or without an account, as is the install record at the end; the requests between
    // them need a stored account.
    getDefaultConfige();
    if (shell_.accountStored()) {
        getTempletConfigure();
        getRecharegeListData();
        checkRechargeState();
        getSysMessage();
        getUserInfo();
        getAdInfoList();
    }
    recordInstall();
}

void ServerMessages::getDefaultConfige() { request(23, flagData(settings::defaultSameFlag)); }

void ServerMessages::getTempletConfigure()
{
    const QString password = settings::accountPassword.value();
    // The password goes out as its MD5 text. An empty one stays empty, because the MD5 of an empty
    // text is a digest like any other and would pass for a real password.
    request(25, NetPhoneServerController::requestData({{"pwd", password.isEmpty() ? QString("") : md5(password)},
                                                       {"flag", settings::templateConfigSameFlag.value()}}));
}

void ServerMessages::getRecharegeListData() { request(28, flagData(settings::getGoodsCfgFlag)); }

void ServerMessages::checkRechargeState()
{
    request(27, NetPhoneServerController::requestData({{"phone", QString("")}, {"sign", md5(settings::accountId.value())}}));
}

void ServerMessages::getSysMessage()
{
    // The flag field goes out even when no flag is stored.
    request(15, NetPhoneServerController::requestData({{"flag", settings::getSysMessageFlag.value()}}));
}

void ServerMessages::getUserInfo() { request(35, QVariantMap()); }

void ServerMessages::getAdInfoList() { request(41, flagData(settings::getAdInfoListFlag)); }

QString ServerMessages::installationKey()
{
    // Each account has its own mark, and a client without an account uses the plain name, so the
    // install is reported again after the first sign-in of another account. recordInstall() reads
    // the mark and receiveRecordInstallNumber() writes it; both must use this key.
    const QString uid = settings::accountId.value();
    return uid.isEmpty() ? QStringLiteral("IsRecordInstall") : PublicFunction::userKey(uid, QStringLiteral("IsRecordInstall"));
}

void ServerMessages::recordInstall()
{
    if (PublicFunction::getLocalDataBoolen(installationKey()))
        return;
    // Simulators are not counted as installs.
    if (PublicFunction::getPlatformInfo().endsWith(QLatin1String("Simulator")))
        return;
    request(16, NetPhoneServerController::requestData(
                    {{"device_id", PublicFunction::getDeviceID()}, {"ptype", PublicFunction::getPlatformInfo()}}));
}

void ServerMessages::handleTokenReport()
{
    // Without a token there is nothing to report; the stored token state goes along as "1" or "0".
    const QString token = settings::remotePushDeviceToken.value();
    if (token.isEmpty())
        return;
    request(33, NetPhoneServerController::requestData(
                    {{"token", token},
                     {"mac", PublicFunction::getDeviceID()},
                     {"flag", settings::remotePushTokenState.value() ? QString("1") : QString("0")}}));
}

void ServerMessages::displayUpdateView()
{
    const QString update = settings::updateVersion.value();
    // Only a strictly newer version goes on: "2.10" over "2.9" does, while "2.9" over "2.9.0"
    // compares as 0 and stops here.
    if (update.isEmpty() || compareVersions(update, settings::version.value()) <= 0)
        return;
    const bool forced = settings::updateMandatory.value() == QLatin1String("force");
    // An optional update is offered until its alert has been answered once;
    // alertViewClickedButtonAtIndex() sets this flag.
    if (!forced && bShowUpdateView_)
        return;
    // A forced update is asked again each time; the open alert is not stacked twice.
    if (AlertView::visibleAlert(kUpdateAlertTag))
        return;
    // The template takes the new version first and the update text second.
    const QString message = Resources::fillTemplate(localized(forced ? "forceUpdata_Message" : "unforceUndata_Message"),
                                                    {update, settings::updateInfo.value()});
    // The waiting button answers with index 0 and the update button with index 1, which the click
    // handler relies on.
    AlertView::showTagged(kUpdateAlertTag, localized(forced ? "forceUpdata_title" : "unForeceUpdata_title"), message,
                          this, localized("updata_wait"), {localized("updata_now")});
}

// ---- replies ----

void ServerMessages::saveDefaultServerInfo(const QVariantMap& reply)
{
    const QVariantMap config = ReplyValue::map(reply.value(QStringLiteral("defaultconfig")));
    if (reply.isEmpty() || config.isEmpty())
        return;
    // Cleared ahead of the bootini check, so a reply without that section clears it too. The next
    // getRecharegeListData() then sends no flag.
    settings::getGoodsCfgFlag.setValue(QString(""));
    if (!config.contains(QStringLiteral("bootini")))
        return;
    const QVariantMap boot = ReplyValue::map(config.value(QStringLiteral("bootini")));
    auto store = [](const QVariant& value, const QString& key) {
        PublicFunction::setLocalIdDataValue(ReplyValue::propertyListSafe(value), key);
    };
    // A value the reply lacks: the text or number the table gives, as a text.
    auto storeOr = [&store](const QVariantMap& from, const char* field, const char* key, const char* missing) {
        // A missing field and a null one both take the default; a field that is present but empty
        // is stored as it came.
        const QVariant v = from.value(QString::fromLatin1(field));
        if (v.isValid() && !v.isNull())
            store(v, QString::fromLatin1(key));
        else
            PublicFunction::setLocalDataString(QString::fromUtf8(missing), QString::fromLatin1(key));
    };
    // A reply section's fields by their settings keys, each with its text when missing.
    struct Field {
        const char* field;
        const char* key;
        const char* missing;
    };
    auto storeFields = [&storeOr](const QVariantMap& from, std::initializer_list<Field> fields) {
        for (const Field& f : fields)
            storeOr(from, f.field, f.key, f.missing);
    };

    const QVariant numbers = boot.value(QStringLiteral("display_num_list"));
    const QString numbersText = ReplyValue::text(numbers);
    // An absent or empty list, or the text "(null)", leaves the stored numbers as they are instead
    // of wiping them.
    if (numbers.isValid() && !numbersText.isEmpty() && numbersText != QLatin1String("(null)"))
        store(numbers, settings::appContactNumbers.key());

    const QVariantMap tips = ReplyValue::map(boot.value(QStringLiteral("more_page_tips")));
    const QVariant hours = tips.value(QStringLiteral("dail_dismiss_hour"));
    bool isNumber = false;
    const double h = hours.toDouble(&isNumber);
    // Hours become seconds, fractions included: 1.5 is stored as 5400. A value that is no number
    // keeps the stored time.
    if (hours.isValid() && isNumber)
        settings::bindTipSeconds.setValue(h * 3600);

    const QVariantMap checkin = ReplyValue::map(boot.value(QStringLiteral("checkin_config")));
    // An absent section keeps its stored values, but within a section that is present every
    // missing field falls back to its default. A checin_openFlag holding only checkin_fun_open = 1
    // stores that one and sets the other nine to "0". The same holds for the two sections after
    // it.
    if (checkin.contains(QStringLiteral("checin_openFlag"))) {
        const QVariantMap f = ReplyValue::map(checkin.value(QStringLiteral("checin_openFlag")));
        storeFields(f, {{"checkin_fun_open", "kSignOpenTotalFlag", "0"},
                        {"checkin_dial_open", "kSignDialOpenFlag", "0"},
                        {"checkin_activity_open", "kSignActivityOpenFlag", "0"},
                        {"checkin_more_open", "kSignMoreOpenFlag", "0"},
                        {"checkin_more_open_after1", "kSignMoreNotExpOpenDays", "0"},
                        {"checkin_more_open_after2", "kSignMoreOpenDays", "0"},
                        {"checkin_dial_open_after1", "kSignDialNotExpOpenDays", "0"},
                        {"checkin_dial_open_after2", "kSignDialOpenDays", "0"},
                        {"checkin_activity_open_after1", "kSignActivityNotExpOpenDays", "0"},
                        {"checkin_activity_open_after2", "kSignActivityOpenDays", "0"}});
    }
    if (checkin.contains(QStringLiteral("checkin_info"))) {
        // Missing texts become empty and missing times become "0".
        const QVariantMap i = ReplyValue::map(checkin.value(QStringLiteral("checkin_info")));
        storeFields(i, {{"checkin_button_title", "kSignHeartTitle", ""},
                        {"checkin_jump_target", "kSignHeartTarget", ""},
                        {"failed_desc", "kSignFailedDesc", ""},
                        {"failed_title", "kSignFailedTitle", ""},
                        {"firstIn_leftTime", "kSignFirstInLeftTime", "0"},
                        {"secondIn_leftTime", "kSignSecondInLeftTime", "0"},
                        {"success_rewardTime", "kSignSuccessDescReward", "0"},
                        {"success_reward_leftTime", "kSignSuccessDescLeft", "0"},
                        {"success_title", "kSignSuccessTitle", ""}});
    }
    if (boot.contains(QStringLiteral("dialModel"))) {
        const QVariantMap d = ReplyValue::map(boot.value(QStringLiteral("dialModel")));
        // Missing fees and rates become empty text, not "0", so an unknown price can be told from
        // a price of zero.
        storeFields(d, {{"direct_fee", "kDialModelDirectFee", ""},
                        {"callBack_fee", "kDialModelCallBackFee", ""},
                        {"direct_rate", "kDialModelDirectRate", ""},
                        {"callBack_rate", "kDialModelCallBackRate", ""},
                        {"tips", settings::dialModelTips.name(), ""}});
    }
    const QVariant jump = boot.value(QStringLiteral("dila_recommend_jump"));
    store(jump, QStringLiteral("kDialRecommendJumpUrl"));  // an absent value clears it
}

void ServerMessages::saveMessageInfo(const QVariantMap& reply)
{
    if (!ReplyValue::resultIs(reply, 0))
        return;
    // Kept for the next getSysMessage(), which sends it back.
    settings::getSysMessageFlag.setValue(ReplyValue::text(reply.value(QStringLiteral("flag"))));
    const QString pay = ReplyValue::text(reply.value(QStringLiteral("pay_info")));
    // An empty text here, or in favourable_info below, leaves the stored one standing.
    if (!pay.isEmpty())
        settings::payInfo.setValue(pay);
    const QString favourable = ReplyValue::text(reply.value(QStringLiteral("favourable_info")));
    if (!favourable.isEmpty())
        settings::favourableInfo.setValue(favourable);
    const QVariant list = reply.value(QStringLiteral("syslist"));
    // No list at all changes nothing, whereas an empty list is an answer in itself and clears the
    // store.
    if (list.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList entries = list.toList();
    if (entries.isEmpty()) {
        SysMessageConnection::deleteAllSysMessages();
        return;
    }
    // What the person read before this reply stays read. The platform sends its whole list
    // each time, and each entry taken for new empties the store: the newest message, stored
    // again after the older ones the last reply let go, would come back unread at every start.
    QSet<int> read;
    // Must be collected before the loop, whose first new entry empties the store and the read
    // marks with it.
    if (const auto before = SysMessageConnection::allSysMessage())
        for (const auto& m : *before)
            if (m && m->msg_IsRead())
                read.insert(m->msg_msgId());
    // Each entry stored replaces all before it, so one message is left at the end. With 7 in the
    // store and the list 5, 6, 7, entry 5 is new and empties the store, 6 replaces 5, and 7, no
    // longer found, is stored again and gets its read mark from the set. With the list 7 alone,
    // nothing changes.
    for (const QVariant& e : entries) {
        const QVariantMap m = ReplyValue::map(e);
        const QString content = trimEnd(ReplyValue::text(m.value(QStringLiteral("content"))));
        const QString title = trimEnd(ReplyValue::text(m.value(QStringLiteral("title"))));
        const int id = int(ReplyValue::integerValue(m.value(QStringLiteral("id"))));
        const QString type = ReplyValue::text(m.value(QStringLiteral("redirect_type")));
        const QString url = ReplyValue::text(m.value(QStringLiteral("url")));
        const QString target = ReplyValue::text(m.value(QStringLiteral("redirect_target")));
        const bool inside = type == QLatin1String("in");
        // Checked before the deletion, so an entry that is already stored or has no content leaves
        // the store untouched. Content of nothing but white space counts as empty, since it was
        // trimmed above.
        if (SysMessageConnection::sysMessageWithMsgID(id) || content.isEmpty())
            continue;
        SysMessageConnection::deleteAllSysMessages();
        auto message = std::make_shared<SysMessageObj>();
        message->setMsg_text(content);
        // The time shown is when the client stored the message, not a time from the reply.
        message->setMsg_time(SysMessageObj::timeTextFromDate(Clock::shared().now()));
        message->setMsg_IsRead(read.contains(id));
        message->setMsg_Type(0);
        message->setMsg_title(title);
        message->setMsg_msgId(id);
        message->setMsg_redirectType(inside ? 0 : 1);
        // An inside message prefers its url and falls back to redirect_target when that is empty;
        // any other type uses redirect_target even if a url came along.
        message->setMsg_redirectPage(inside && !url.isEmpty() ? url : target);
        message->setMsg_buttonTitle(ReplyValue::text(m.value(QStringLiteral("redirect_btn_text"))));
        SysMessageConnection::updateOneSysMessage(message);
        // Called after the message is stored, so a screen that reads the store finds it. It runs
        // once for each entry stored, and does nothing while no one offers the link.
        ScreenCatalogue::call(shellLinks::showSystemMessage);
    }
}

void ServerMessages::saveCheckRechargeInfo(const QVariantMap& reply)
{
    // Only result 1 marks the account as recharged; every other result takes the mark away.
    if (ReplyValue::resultIs(reply, 1)) {
        AccountRecord::markRecharged();
    } else {
        settings::isRechargedAccount.setValue(false);
    }
}

void ServerMessages::saveRechargeList()
{
    // Starts from the goods as the server sent them and not from the last result, so it can run
    // after either reply, in any order and repeatedly.
    QList<std::shared_ptr<RechargeCellNode>> list =
        ArchivedList::unarchiveAll<RechargeCellNode>(settings::goodsRechargeList.value());
    // Goods with an Apple id are left out here; the store's own goods are added further down from
    // their own setting.
    list.removeIf([](const std::shared_ptr<RechargeCellNode>& n) { return !n->appleIdStr.isEmpty(); });
    // Reset at each rebuild. The filter after it meets only nodes without an Apple id, so with the
    // switch off it empties the list: of three nodes, one with an id, two remain with the switch
    // on and none with it off.
    settings::rechargeNeedXvCard.setValue(false);
    if (!settings::showHiddenFunction.value())
        list.removeIf([](const std::shared_ptr<RechargeCellNode>& n) { return n->appleIdStr.isEmpty(); });
    // Only the first node is looked at; if it is not recommended, the name stored earlier stays.
    if (!list.isEmpty() && list.first()->recommendFlag == QLatin1String("y"))
        settings::recommandMoneyName.setValue(list.first()->nameStr);
    // Store goods come after the server's, and do not depend on the feature switch: they are added
    // even when the list above is empty.
    QVariantList stored = ArchivedList::archiveAll(list);
    // Store goods only where a store can sell them.
    if (settings::appstoreRechargeShow.value() == QLatin1String("appear") && !settings::appStoreUrl.value().isEmpty())
        stored += settings::appstoreRechargeList.value().toList();
    // Written even when empty, so that withdrawn goods disappear, and before the reload, which
    // would otherwise show the previous list.
    settings::rechargeListNodeArray.setValue(stored);
    // The tab's reload runs on the main thread, and this method returns only when it is done.
    Scheduler::shared().runOnMainAndWait([] { ScreenCatalogue::call(shellLinks::reloadRechargeList); });
}

void ServerMessages::receiveTokenReportData(const QVariantMap& reply)
{
    // A failed report leaves the flag as it was.
    if (ReplyValue::resultIs(reply, 0))
        settings::remotePushTokenReportFlag.setValue(true);
}

void ServerMessages::receiveUserInfoData(const QVariantMap& reply)
{
    if (!ReplyValue::resultIs(reply, 0))
        return;
    const QVariant vip = reply.value(QStringLiteral("is_vip"));
    // The field may come as a bool or as a number: true is taken as it is, and any number but 0
    // counts as true.
    settings::isVip.setValue(vip.typeId() == QMetaType::Bool ? vip.toBool() : ReplyValue::integerValue(vip) != 0);
}

void ServerMessages::receiveRecordInstallNumber(const QVariantMap& reply)
{
    // Both 0 and -1 count as recorded and end the reports for this key. Any other result stores
    // false, so the next recordInstall() sends the request again.
    const bool done = ReplyValue::resultIs(reply, 0) || ReplyValue::resultIs(reply, -1);
    PublicFunction::setLocalDataBoolen(done, installationKey());
}

void ServerMessages::handleSignError(const QVariantMap& reply)
{
    // Only result 403 is handled here; other results change nothing.
    if (!ReplyValue::resultIs(reply, 403))
        return;
    // The three values are stored before the checks below, so they are kept even when no account
    // is stored or no login may start.
    settings::agwAnType.setValue(QString::number(ReplyValue::integerValue(reply.value(QStringLiteral("an")))));
    settings::agwKnType.setValue(QString::number(ReplyValue::integerValue(reply.value(QStringLiteral("kn")))));
    settings::agwTkType.setValue(ReplyValue::text(reply.value(QStringLiteral("tk"))));
    if (!shell_.accountStored())
        return;
    if (passwordCheck_.running())
        return;  // its own logins are under way
    // Keep this as the last check before the request: the login's reply is what ends a re-login,
    // so a start without a request would have no reply to end it.
    if (!reLoginGate_.mayStart(Clock::shared().now().toMSecsSinceEpoch()))
        return;  // one re-login at a time, and a pause after one that failed
    // The answer comes back through the phoneLoginFinish handler, not to this method.
    request(7, AccountRecord::loginRequestData(settings::accountId.value(), settings::accountPassword.value()));
}

void ServerMessages::reLoginReplied(const QVariantMap& reply)
{
    // Only the platform's own refusal of the account: no answer, a transport failure or a
    // signature refused again says nothing of the password.
    qint64 result = -1;
    // Result 0 is a sign-in that worked, and 403 is the result handleSignError() acts on. A reply
    // with 403 therefore stops here and the stored sign-in stays, while a reply with result 2 goes
    // on and drops it.
    if (!ReplyValue::resultCode(reply, &result) || result == 0 || result == 9999 || result == 403)
        return;
    // A login screen on the window answers its own requests.
    if (!shell_.accountStored() || shell_.loginScreenShown())
        return;
    // The platform's own wording comes first; the fixed text serves only when it gave none.
    QString reason = ReplyValue::text(reply.value(QStringLiteral("reason")));
    if (reason.isEmpty())
        reason = QString::fromUtf8(kPasswordInvalidText);
    qCInfo(lcDelegate) << "the platform refused the stored account's sign-in (result" << result
                       << "): the login screen asks for it";
    // The refused sign-in goes before the login screen shows, so that the screen does not open on
    // an account record still holding it. The message follows once the screen is up.
    AccountRecord::dropRefusedSignIn();
    shell_.showLoginScreen();
    PublicFunction::ShowMessageBox(0, QString(), reason, localized("me_know"), nullptr);
}

void ServerMessages::passwordChangeChecked(PasswordChangeCheck::Outcome outcome)
{
    // Only announces the outcome; the stored passwords are not touched here. The person is
    // disturbed in one case alone, when neither password was accepted, and the others just leave a
    // line in the log.
    switch (outcome) {
    case PasswordChangeCheck::Outcome::KeptStored:
        qCInfo(lcDelegate) << "the interrupted password change never reached the server: the stored password holds";
        break;
    case PasswordChangeCheck::Outcome::KeptNew:
        qCInfo(lcDelegate) << "the interrupted password change reached the server: the new password is kept";
        break;
    case PasswordChangeCheck::Outcome::Undecided:
        qCInfo(lcDelegate) << "no verdict on the interrupted password change: asked again at the next start";
        break;
    case PasswordChangeCheck::Outcome::BothRefused:
        qCInfo(lcDelegate) << "the server refused both passwords: the login screen asks for the password";
        shell_.showLoginScreen();
        PublicFunction::ShowMessageBox(0, QString(), QString::fromUtf8(kPasswordInvalidText),
                                       localized("me_know"), nullptr);
        break;
    }
}

void ServerMessages::handleUpdateVPS() { shell_.selectOptimalVPS(); }

bool ServerMessages::checkInterruptedPasswordChange()
{
    // The check asks for its logins through this callback, and their replies reach it through the
    // phoneLoginFinish handler. observeReplies() must therefore have run first, or the check would
    // wait without an answer.
    return passwordCheck_.start([this](const QString& account, const QString& password) {
        request(7, AccountRecord::loginRequestData(account, password));
    });
}

// ---- the expiry reminder ----

bool ServerMessages::expiryReminderDue(const QString& expirationDate, const QDateTime& now, const QString& lastTipDay)
{
    // Decides from its arguments alone, without the clock or the settings; the caller passes both
    // in.
    if (expirationDate.isEmpty())
        return false;
    const QStringList parts = expirationDate.split(QLatin1Char('-'));
    const QDate date = QDate::fromString(expirationDate, QStringLiteral("yyyy-MM-dd"));
    // A stored date of another form cannot be announced: no reminder.
    if (parts.size() != 3 || !date.isValid())
        return false;
    // The date counts from its first moment, midnight in the time zone of now.
    const QDateTime at(date, QTime(0, 0), now.timeZone());
    // A date already past gives a negative number, which is below the limit too, so the reminder
    // goes on after the expiry: a day and a half late is -129600 seconds.
    if (now.secsTo(at) >= kExpiryNoticeSeconds)
        return false;
    // At most one reminder a calendar day. The days are compared as texts, so this format must
    // match the one showUpdateReminder() stores.
    return lastTipDay != now.toString(QStringLiteral("yyyy-MM-dd"));
}

void ServerMessages::showUpdateReminder()
{
    const QString expiry = settings::cerExpirationDate.value();
    const QDateTime now = Clock::shared().now();
    if (!expiryReminderDue(expiry, now, settings::expirationDateTip.value())) {
        // No reminder is due in several ordinary cases; only a stored text that cannot be read as
        // a date is worth a warning.
        if (!expiry.isEmpty() && !QDate::fromString(expiry, QStringLiteral("yyyy-MM-dd")).isValid())
            qCWarning(lcDelegate).noquote() << "kCerExpirationDate is not a date:" << expiry;
        return;
    }
    // Marked before the alert shows, so another call on the same day stops at the check above even
    // if the alert is still open.
    settings::expirationDateTip.setValue(now.toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList parts = expiry.split(QLatin1Char('-'));
    // All three parts exist, because expiryReminderDue() refuses any date that does not split into
    // three. toInt() drops leading zeros, so a month "05" reads 5月.
    const QString day = QStringLiteral("%1年%2月%3日").arg(parts[0].toInt()).arg(parts[1].toInt()).arg(parts[2].toInt());
    const QString message = Resources::fillTemplate(
        QStringLiteral("你当前使用的企业版%@电话%@就要过期了，赶紧更新最新的版本，谢谢支持"), {shell_.softwareName(), day});
    // No cancel button: Esc must not open the download page.
    AlertView::showTagged(kExpiryAlertTag, Resources::localizedString(QStringLiteral("directCall_tip_title")), message,
                          this, QString(),
                          {Resources::localizedString(QStringLiteral("downtip")),
                           Resources::localizedString(QStringLiteral("canner"))});
}

// ---- alerts ----

void ServerMessages::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    switch (alert->tag()) {
    case kUpdateAlertTag: {
        // Set by whichever button was pressed; from then on displayUpdateView() skips optional
        // updates, while forced ones still show.
        bShowUpdateView_ = true;
        // The page is opened before the client may end below. With a forced update the waiting
        // button ends the client as well, only without opening the page.
        if (buttonIndex == 1)
            PageRouter::openOutside(QUrl(settings::updateAddress.value()));
        // A forced update ends the client, in order: the loop ends and the shutdown stops
        // the call engine and closes the stores before the process exits.
        if ((buttonIndex == 0 || buttonIndex == 1) && settings::updateMandatory.value() == QLatin1String("force"))
            PavoApplication::shared().terminate(0);
        break;
    }
    case kExpiryAlertTag:
        // This alert has no cancel button, so index 0 is the first listed button, the download;
        // the second just closes the alert.
        if (buttonIndex == 0) {
            const QUrl url(settings::versionUpdateUrl.value());
            // An empty address, or one the system cannot open, makes the button do nothing.
            if (!url.isEmpty() && PavoApplication::shared().canOpenURL(url))
                PageRouter::openOutside(url);
        }
        break;
    default:
        break;
    }
}
