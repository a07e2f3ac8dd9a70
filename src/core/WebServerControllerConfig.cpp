// The save operations of the facade: configuration replies into the settings store.
#include "core/WebServerController.h"

#include "core/AccountCheckNode.h"
#include "core/ArchivedList.h"
#include "core/DialExplainObj.h"
#include "core/FastMakeCallCellNode.h"
#include "core/HappyListCellNode.h"
#include "core/LastedActivityItem.h"
#include "core/MakeTelePhoneCellDataNode.h"
#include "core/NotificationNames.h"
#include "core/PayTypeNode.h"
#include "core/PublicFunction.h"
#include "core/RechargeCellNode.h"
#include "core/ReplyValue.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

#include <atomic>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// Receives the recharge-ad download's messages, which are logged from that download's own thread.
Q_LOGGING_CATEGORY(lcConfig, "pavo.api.config")

namespace {

// One flag shared by the pay types, the store goods and the recharge goods. The builders below can
// raise it and do not lower it once raised, so a change found in one list survives a later list
// that is unchanged.
constexpr char kReloadKey[] = "kNeedReloadRechargeData";

// Callers store their values first and post last, because whoever hears the event is expected to
// read the new values from the settings store.
void postConfigEvent(const char* name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// Written only when the reply holds a non-empty text.
void setIfNonEmpty(const QVariantMap& from, const char* member, const char* key)
{
    // A missing or empty member leaves the setting from an earlier reply in place, so the server
    // cannot clear a setting through this path; setAlways is the one that can.
    const QString v = ReplyValue::text(from.value(QString::fromLatin1(member)));
    if (!v.isEmpty())
        PublicFunction::setLocalDataString(v, QString::fromLatin1(key));
}

// A reply member and the setting it is stored under.
struct Mapping {
    // Both members point at string literals, so a table of these owns nothing and can be built in
    // place at the call.
    const char* member;
    const char* key;
};

void setEachIfNonEmpty(const QVariantMap& from, std::initializer_list<Mapping> mappings)
{
    for (const Mapping& m : mappings)
        setIfNonEmpty(from, m.member, m.key);
}

// Written with whatever the reply holds: a missing member removes the key.
void setAlways(const QVariantMap& from, const char* member, const char* key)
{
    const QVariant v = from.value(QString::fromLatin1(member));
    // A member that is present but null counts as missing: both hand over a null string, which is
    // what removes the key. Use this where an old value must not outlive a reply that no longer
    // carries it.
    PublicFunction::setLocalDataString((!v.isValid() || v.isNull()) ? QString() : ReplyValue::text(v),
                                       QString::fromLatin1(key));
}

QString textOf(const QVariantMap& from, const char* member)
{
    return ReplyValue::text(from.value(QString::fromLatin1(member)));
}

// Shared by both goods lists and the recharge ad, so a member added here reaches all three
// archives. The price is turned into its display text at this point and the number of cents is not
// kept.
std::shared_ptr<RechargeCellNode> goodsNodeOf(const QVariantMap& e)
{
    auto n = std::make_shared<RechargeCellNode>();
    n->totalFlagStr = textOf(e, "total_flag");
    n->nameStr = textOf(e, "name");
    n->goodsID = qint32(ReplyValue::integerValue(e.value("goods_id")));
    n->bidStr = textOf(e, "bid");
    n->desStr = textOf(e, "des");
    n->buyLimit = qint32(ReplyValue::integerValue(e.value("buy_limit")));
    n->appleIdStr = textOf(e, "apple_id");
    n->sortID = qint32(ReplyValue::integerValue(e.value("sort_id")));
    n->goodsTypeStr = textOf(e, "goods_type");
    n->priceNumStr = WebServerController::priceTextOfCents(e.value("price"));
    n->recommendFlag = textOf(e, "recommend_flag");
    n->minuteStr = textOf(e, "convert_minute");
    n->jumpURL = textOf(e, "url");
    n->jumpFlag = textOf(e, "jump_flag");
    n->adImageURL = textOf(e, "image");
    return n;
}

// Picks the packaged icon by the numeric value of the pay kind: "704" gives "zfb.png". A kind
// outside the list, 706 included, gives an empty name, and the pay type is still stored with it.
QString payIconOf(const QString& kind)
{
    switch (ReplyValue::integerValue(kind)) {
    case 701:
        return "yd.png";
    case 702:
        return "lt.png";
    case 703:
        return "dx.png";
    case 704:
        return "zfb.png";
    case 705:
        return "yl.png";
    case 707:
        return "zfbWeb.png";
    default:
        return QString();
    }
}

} // namespace

// State of the recharge-ad downloads: one thread per download, each writing the same file. The
// threads hold a plain pointer to this object, so it must outlive them; the destructor sees to
// that by joining.
struct WebServerController::AdImageDownload {
    struct Job {
        std::thread thread;
        // Shared with the thread, which sets it as its last step. Shared ownership keeps the flag
        // at a fixed place while the vector moves or erases its jobs.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex fileLock;  // two downloads replace the one file in turn
    // Guards `jobs`. It is separate from fileLock so that starting a download does not wait for
    // another one's disk write.
    std::mutex jobsLock;
    std::vector<Job> jobs;
    // Joins the downloads that have ended, so that finished threads do not pile up.
    void reapFinished()
    {
        // The caller must hold jobsLock; it is not taken here because a std::mutex cannot be
        // locked twice by one thread. A job whose flag is set has nothing left to do but return,
        // so the join is brief and the main thread is not held up by a running fetch.
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Blocks until the running downloads end, which can take as long as the fetch deadline allows.
    // Without the joins, destroying a joinable std::thread would terminate the program.
    ~AdImageDownload()
    {
        for (auto& j : jobs)
            if (j.thread.joinable())
                j.thread.join();
    }
};

// Defined here and not in the header because the unique_ptr to AdImageDownload needs the complete
// type, which exists only in this file.
WebServerController::WebServerController() : imgDownloadEngine_(std::make_unique<PavoImageEngine>()) {}

// Out of line for the same reason. Destroying adImageDownload_ joins its threads, so leaving the
// controller waits for a download still under way.
WebServerController::~WebServerController() = default;

// Takes a number or a numeric text. Traced: 1050 gives "10.50", then "10.5"; 1000 gives "10.00",
// then "10.0", then "10"; 1999 stays "19.99". A missing value, a map, a list or a text that is no
// number counts as 0 and gives "0".
QString WebServerController::priceTextOfCents(const QVariant& cents)
{
    double value = 0;
    if (cents.typeId() == QMetaType::QString)
        value = cents.toString().trimmed().toDouble();
    else if (cents.canConvert<double>() && cents.typeId() != QMetaType::QVariantMap &&
             cents.typeId() != QMetaType::QVariantList)
        value = cents.toDouble();
    // Beyond the float range the handset's floatValue saturates; a plain cast would be
    // undefined.
    const float cents32 = std::fabs(value) > double(std::numeric_limits<float>::max())
                              ? std::copysign(std::numeric_limits<float>::infinity(), float(value > 0 ? 1 : -1))
                              : float(value);
    const float units = cents32 / 100.0f;
    QString text = QString::asprintf("%.2f", double(units));
    // Two passes, one for each decimal place. A further pass would eat into the whole units and
    // turn "10" into "1". The point goes in the same pass as the zero that followed it.
    for (int i = 0; i < 2; ++i) {
        if (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

void WebServerController::saveDefaultConfig(const QVariantMap& reply)
{
    // A refused reply or one without a configuration returns before anything is written. This
    // matters because several steps below remove or empty settings when their member is absent.
    if (!ReplyValue::resultIs(reply, 0))
        return;
    const QVariantMap config = ReplyValue::map(reply.value("defaultconfig"));
    if (config.isEmpty())
        return;
    // When this map is empty the steps below still run: setAlways removes its settings and the pay
    // types and dial lists are stored empty, while helpers that return on an empty section keep
    // what an earlier reply stored.
    const QVariantMap bootini = ReplyValue::map(config.value("bootini"));

    saveEmbedWebURL(bootini);
    saveDirectCallInfo(ReplyValue::map(bootini.value("driect_call")));

    // "appear" shows the hidden functions, "hide" or no text hides them, and any other text leaves
    // the stored choice alone.
    const QString hide = textOf(bootini, "hidefunction");
    if (hide == "appear")
        PublicFunction::setLocalDataBoolen(true, "kShowHiddenFunction");
    else if (hide == "hide" || hide.isEmpty())
        PublicFunction::setLocalDataBoolen(false, "kShowHiddenFunction");

    setAlways(bootini, "cer_expiration_date", "kCerExpirationDate");
    setAlways(bootini, "version_update_url", "kVersionUpdateUrl");
    // The card network's web gateway on a desktop (none: its plug-in is missing).
    setAlways(bootini, "unionpay_gateway", "kUnionPayGateway");
    // The QQ sign-in provider and the feedback service (none: their sign-in or posts fail).
    setAlways(bootini, "qq_authorize_url", "kQQAuthorizeURL");
    setAlways(bootini, "qq_token_url", "kQQTokenURL");
    setAlways(bootini, "qq_userinfo_url", "kQQUserInfoURL");
    setAlways(bootini, "feedback_url", "kFeedbackURL");
    // The operator's website where its platform serves it (none: the packaged address).
    setAlways(bootini, "url_website", "kPlatformWebSiteURL");
    // The application store and the host of the receipt-order endpoint (none: store goods
    // are not offered).
    setAlways(bootini, "appstore_url", "kAppStoreURL");
    setAlways(bootini, "iphone_order_host", "kIphoneOrderHost");
    buildRechargeTypeList(ReplyValue::list(bootini.value("paytypes")));
    // The dial tab's notices for new and for recharged accounts (a reply without them
    // leaves none).
    DialExplainObj::storeReplyNotices(ReplyValue::map(bootini.value("dial_tips")));
    // The latest activities' tiles and rows (a reply without them leaves the built-in ones).
    saveDialActivityInfo(ReplyValue::map(bootini.value("dial_activity")));

    const QVariantMap content = ReplyValue::map(ReplyValue::map(bootini.value("recommend_award")).value("content"));
    setIfNonEmpty(content, "headline", "kSMSHeadTitle");
    setIfNonEmpty(content, "detail", "kSMSDetailText");

    // Each member is written only when the reply names it, so leaving one out keeps the stored
    // text, while sending it as null removes it.
    const QVariant bindReward = bootini.value("bind_reward_info");
    if (bindReward.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = bindReward.toMap();
        if (m.contains("tips"))
            setAlways(m, "tips", "kBindRewardTips");
        if (m.contains("time"))
            setAlways(m, "time", "kBindRewardTime");
    }

    saveMoreViewTipTextInfo(ReplyValue::map(bootini.value("more_page_tips")));
    saveNewFunctionHideListInfo(ReplyValue::map(bootini.value("function_control")));
    buildAppstoreRechargelist(ReplyValue::list(bootini.value("appstore_goods")));
    saveUpdataVersionInfo(ReplyValue::map(config.value("upgradeinfo")));
    saveFastMakeCallInfo(ReplyValue::map(bootini.value("fastMakeCallConfig")));
    // Runs after saveFastMakeCallInfo because both write kValidTime and kCallBackTariff: when both
    // sections carry a value, the one from points_award_control stays.
    saveMakeTelePhoneFareInfo(ReplyValue::map(bootini.value("points_award_control")));

    setEachIfNonEmpty(bootini, {
        {"service_phone", "kCustomerPhone"},
        {"service_qq", "kCustomerQQ"},
        {"service_time", "kCustomerTime"},
        {"call_default_type", "kDefaultDialMode"},
    });

    // Comes last so that listeners find the whole configuration stored. The flag is read back from
    // the store, so a reply with an unknown hidefunction text still posts if an earlier one had
    // switched the functions on.
    if (PublicFunction::getLocalDataBoolen("kShowHiddenFunction"))
        postConfigEvent(notificationNames::updateLoginView);
}

// These addresses are replaced one by one; one that the reply omits stays as stored. The VIP,
// account detail and call log addresses share their keys with saveTemplateConfig, so the reply
// saved last decides them.
void WebServerController::saveEmbedWebURL(const QVariantMap& bootini)
{
    setEachIfNonEmpty(bootini, {
        {"url_help", "kHelpWebURL"},
        {"url_tariff", "kTariffWebURl"},
        {"url_tips", "kFavorableTipURL"},
        {"url_fee", "kFeeURL"},
        {"url_vip", "kVIPWebURL"},
        {"url_account_details", "kAccountDetailWebURL"},
        {"url_call_log", "kAccountPayListWebURL"},
    });
}

bool WebServerController::list(const QVariantList& list, const QVariantList& other)
{
    if (list.size() != other.size())
        return false;
    for (const QVariant& e : list)
        if (!other.contains(e))
            return false;
    return true;
}

void WebServerController::saveDirectCallInfo(const QVariantMap& directCall)
{
    if (directCall.isEmpty())
        return;
    const QVariantList hosts = ReplyValue::list(ReplyValue::propertyListSafe(directCall.value("sip_addr")));
    const QVariantList ports = ReplyValue::list(ReplyValue::propertyListSafe(directCall.value("sip_port")));
    const QVariantList stored = ReplyValue::list(PublicFunction::getLocalIdDataValue("kVPSHostArray"));
    // The hosts are compared without regard to order: stored "a", "b" against a reply of "b", "a"
    // is no change, so nothing is written and no event goes out.
    if (list(stored, hosts))
        return;  // a change of ports alone is not taken
    PublicFunction::setLocalIdDataValue(hosts, "kVPSHostArray");
    PublicFunction::setLocalIdDataValue(ports, "kVPSPortArray");
    // Posted after both arrays are stored, so that a listener does not read new hosts beside old
    // ports.
    postConfigEvent(notificationNames::updateVpsArray);
}

// Replaces the stored pay types in the reply's order; an empty list in the reply stores an empty
// list. The old list is read first, since the comparison below needs it.
void WebServerController::buildRechargeTypeList(const QVariantList& payTypes)
{
    const auto stored = ArchivedList::unarchiveAll<PayTypeNode>(PublicFunction::getLocalIdDataValue("kRechargePayTypeArray"));
    QVariantList out;
    for (int i = 0; i < payTypes.size(); ++i) {
        const QVariantMap e = ReplyValue::map(payTypes.at(i));
        PayTypeNode node;
        node.descStr = textOf(e, "desc");
        node.payTypeStr = textOf(e, "paytype");
        node.payKindStr = textOf(e, "paykind");
        node.leftIconImageName = payIconOf(node.payKindStr);
        // Compares position by position and stops comparing once the flag is up, so a later equal
        // entry cannot lower it. A position with no stored counterpart leaves the flag as it is,
        // unlike in buildGoodsList.
        if (!PublicFunction::getLocalDataBoolen(kReloadKey) && i < stored.size())
            PublicFunction::setLocalDataBoolen(!node.isEqualPayTypeCell(*stored.at(i)), kReloadKey);
        out << ArchivedList::archive(node);
    }
    PublicFunction::setLocalIdDataValue(out, "kRechargePayTypeArray");
}

// Returns the archived nodes and leaves storing them to the caller. It must run before the caller
// overwrites `storedKey`, because it compares the reply with the list still stored there.
QList<QVariant> WebServerController::buildGoodsList(const QVariantList& entries, const QString& storedKey)
{
    const QVariantList stored = ReplyValue::list(PublicFunction::getLocalIdDataValue(storedKey));
    QVariantList out;
    for (int i = 0; i < entries.size(); ++i) {
        auto node = goodsNodeOf(ReplyValue::map(entries.at(i)));
        std::shared_ptr<RechargeCellNode> old;
        // An entry beyond the stored list, or one not stored as bytes, leaves `old` null and so
        // counts as a change.
        if (i < stored.size() && stored.at(i).typeId() == QMetaType::QByteArray)
            old = ArchivedList::unarchive<RechargeCellNode>(stored.at(i).toByteArray());
        // With three goods stored and four in the reply, the first three equal, the flag stays
        // down for three rounds and the fourth raises it for want of an old node. Once it is up,
        // the else branch merely keeps it up.
        if (!PublicFunction::getLocalDataBoolen(kReloadKey) && old)
            PublicFunction::setLocalDataBoolen(!node->isEqualRechargeCell(*old), kReloadKey);
        else
            PublicFunction::setLocalDataBoolen(true, kReloadKey);
        out << ArchivedList::archive(*node);
    }
    return out;
}

// The two bind tips follow the reply exactly and vanish when it omits them, even when the whole
// section is missing. The other texts keep their stored value until a non-empty one arrives.
void WebServerController::saveMoreViewTipTextInfo(const QVariantMap& tips)
{
    setAlways(tips, "bind_social_web_tip", "more_page_bind_social_web_tip");
    setAlways(tips, "bind_phone_tip", "more_page_bind_phone_tip");
    setEachIfNonEmpty(tips, {
        {"charge_top_tip", "kRechargeTipText"},
        {"charge_top_tip_time", "kRechargeTipShowTime"},
        {"invite_title", "kInviteTitle"},
        {"invite_money", "kInviteMoney"},
        {"invite_commission", "kInviteCommission"},
        {"invite_date", "kInviteDate"},
        {"invite_rule", "kInviteRule"},
        {"parise_num", "kAwardPariseNum"},
        {"parise_des", "kAwardPariseDes"},
        {"parise_date", "kAwardPariseDate"},
    });
}

// The switches are stored as the texts received, and one left out of the reply keeps its last
// value.
void WebServerController::saveNewFunctionHideListInfo(const QVariantMap& functionControl)
{
    if (functionControl.isEmpty())
        return;
    setEachIfNonEmpty(functionControl, {
        {"appstore_recharge", "kAppstoreRechargeShow"},
        {"makeTelephone", "kShowMakeTelephone"},
        {"sendToFriends", "kSendToFriendsHide"},
        {"activity", "kShowActivityList"},
        {"mo_register", "kShowMoRegister"},
    });
}

void WebServerController::buildAppstoreRechargelist(const QVariantList& goods)
{
    // An empty list keeps the goods already stored and posts nothing, whereas buildRechargeNode
    // stores an empty goods list as it comes.
    if (goods.isEmpty())
        return;
    PublicFunction::setLocalIdDataValue(buildGoodsList(goods, "kAppstoreRechargeListArray"),
                                        "kAppstoreRechargeListArray");
    postConfigEvent(notificationNames::goodsConfigFinish);
}

void WebServerController::saveUpdataVersionInfo(const QVariantMap& upgradeInfo)
{
    setEachIfNonEmpty(upgradeInfo, {
        {"mandatory", "kUpdateMandatory"},
        {"new_version", "kUpdateVersion"},
        {"update_addr", "kUpdateAddress"},
        {"update_info", "kUpdateInfo"},
    });
    // Read from the store after the save above, so a reply without "mandatory" falls back on the
    // earlier one: with "force" stored, a reply holding just a new_version still posts. A reply
    // without new_version does not.
    const QString mandatory = PublicFunction::getLocalStringDataValue("kUpdateMandatory");
    if (!textOf(upgradeInfo, "new_version").isEmpty() && (mandatory == "force" || mandatory == "auto"))
        postConfigEvent(notificationNames::updateVersion);
}

// When the section is present, both lists are replaced, and a missing list is stored as empty. The
// valid time and the tariff change only when the reply gives a text.
void WebServerController::saveFastMakeCallInfo(const QVariantMap& fastMakeCall)
{
    if (fastMakeCall.isEmpty())
        return;
    QVariantList calls;
    for (const QVariant& v : ReplyValue::list(fastMakeCall.value("makeTelephone_list"))) {
        const QVariantMap e = ReplyValue::map(v);
        FastMakeCallCellNode n;
        n.fastNameStr = textOf(e, "name");
        n.fastTitleStr = textOf(e, "title");
        n.fastTimerStr = textOf(e, "time");
        calls << ArchivedList::archive(n);
    }
    PublicFunction::setLocalIdDataValue(calls, "kFastMakeCallList");
    setIfNonEmpty(fastMakeCall, "valid_time", "kValidTime");
    setIfNonEmpty(fastMakeCall, "backCall_cost", "kCallBackTariff");
    QVariantList happy;
    for (const QVariant& v : ReplyValue::list(fastMakeCall.value("happylistArray"))) {
        const QVariantMap e = ReplyValue::map(v);
        HappyListCellNode n;
        n.happyListIsNeedImage = textOf(e, "needhot");
        n.happyListJumpViewIndex = textOf(e, "jumpIndex");
        n.happyListSubTitle = textOf(e, "subtitle");
        n.happyListTitle = textOf(e, "title");
        n.happyListCellType = textOf(e, "cellType");
        happy << ArchivedList::archive(n);
    }
    PublicFunction::setLocalIdDataValue(happy, "kHappyListArray");
}

void WebServerController::saveMakeTelePhoneFareInfo(const QVariantMap& pointsAward)
{
    if (pointsAward.isEmpty())
        return;
    setIfNonEmpty(pointsAward, "valid_time", "kValidTime");
    setIfNonEmpty(pointsAward, "backCall_cost", "kCallBackTariff");
    QVariantList out;
    for (const QVariant& v : ReplyValue::list(pointsAward.value("makeTelephone_list"))) {
        const QVariantMap e = ReplyValue::map(v);
        MakeTelePhoneCellDataNode n;
        n.name = textOf(e, "name");
        n.title = textOf(e, "titile");
        n.subtitle = textOf(e, "sub_title");
        n.isRecommondCell = textOf(e, "recommend_flag");
        n.isshow = textOf(e, "isShow");
        // Filtered while saving, so the stored list holds just the rows to show; a row whose
        // isShow is missing or anything but "y" is dropped.
        if (n.isshow == "y")
            out << ArchivedList::archive(n);
    }
    PublicFunction::setLocalIdDataValue(out, "kMakeTelephoneList");
}

void WebServerController::saveDialActivityInfo(const QVariantMap& activities)
{
    const std::pair<const char*, const char*> lists[] = {{"tiles", "kDialActivityInfoList"},
                                                         {"rows", "kDialActivityOperatorList"}};
    // Both lists are written on each pass, so an absent member stores an empty list and clears
    // what an earlier reply left.
    for (const auto& [member, key] : lists) {
        QVariantList out;
        for (const QVariant& v : ReplyValue::list(activities.value(QLatin1String(member)))) {
            const QVariantMap e = ReplyValue::map(v);
            LastedActivityItem item;
            item.itemTitle = textOf(e, "title");
            item.itemDesc = textOf(e, "desc");
            item.itemJumpUrl = textOf(e, "url");
            item.itemNotRechargeUrl = textOf(e, "not_recharge_url");
            item.itemWaitRechargeUrl = textOf(e, "wait_recharge_url");
            item.itemRechargeUrl = textOf(e, "recharge_url");
            // An absent member leaves the item's own initial value, which an unconditional
            // assignment would replace with empty text.
            if (e.contains(QStringLiteral("hiden")))
                item.itemHiden = textOf(e, "hiden");
            // The title is what makes an entry usable: of three tiles with one untitled, two are
            // stored, in their order.
            if (!item.itemTitle.isEmpty())
                out << ArchivedList::archive(item);
        }
        PublicFunction::setLocalIdDataValue(out, QLatin1String(key));
    }
}

void WebServerController::saveTemplateConfig(const QVariantMap& reply)
{
    if (!ReplyValue::resultIs(reply, 0))
        return;
    const QVariantMap share = ReplyValue::map(reply.value("recommend_url"));
    if (!share.isEmpty()) {
        setEachIfNonEmpty(share, {
            {"weixin", "share_text_weixin"},
            {"weixinquan", "share_text_weixin_quan"},
            {"share_sms", "kShareMessageContent"},
            {"renren", "share_text_renren"},
            {"weibo", "share_text_sina_weibo"},
            {"tqq", "share_text_tencent_weibo"},
            {"sms", "share_text_sms"},
            {"qzone", "share_text_qqzone"},
            {"bindReward", "share_text_bind_reward"},
            {"qq", "share_text_qq"},
        });
    }
    const QVariantMap wap = ReplyValue::map(reply.value("wap_target_url"));
    // The same keys that saveEmbedWebURL writes, filled here from the nested "url" members; empty
    // ones leave the stored address alone.
    setIfNonEmpty(ReplyValue::map(wap.value("wap_vip_center")), "url", "kVIPWebURL");
    setIfNonEmpty(ReplyValue::map(wap.value("wap_account_details")), "url", "kAccountDetailWebURL");
    setIfNonEmpty(ReplyValue::map(wap.value("wap_call_log")), "url", "kAccountPayListWebURL");
    QVariantList checks;
    // The order of these names is the order of the stored rows, whatever order the reply uses. A
    // page needs both an address and an onshow of exactly "yes"; when none qualifies, the list is
    // stored empty.
    for (const char* member : {"wap_call_log", "wap_pay_log", "wap_account_details", "wap_vip_center"}) {
        const QVariantMap m = ReplyValue::map(wap.value(QString::fromLatin1(member)));
        if (textOf(m, "url").isEmpty() || textOf(m, "onshow") != "yes")
            continue;
        AccountCheckNode n;
        n.descriptstr = textOf(m, "info");
        n.linkURLstr = textOf(m, "url");
        checks << ArchivedList::archive(n);
    }
    PublicFunction::setLocalIdDataValue(checks, "kAccountCheckList");
}

void WebServerController::buildRechargeNode(const QVariantMap& reply)
{
    if (!ReplyValue::resultIs(reply, 0))
        return;
    const QVariantList adverList = ReplyValue::list(reply.value("adver_list"));
    if (!adverList.isEmpty()) {
        // One ad is kept, the first of the list. An empty adver_list leaves the earlier ad and its
        // image file in place.
        auto ad = goodsNodeOf(ReplyValue::map(adverList.first()));
        // The net type decides only about fetching the image; the ad's details are stored below in
        // either case.
        if (PublicFunction::getCurrentPhoneNetType() == 1 && !ad->adImageURL.isEmpty())
            downImageWithURL(ad->adImageURL);
        PublicFunction::setLocalIdDataValue(ArchivedList::archive(*ad), "kRechargeAdViewInfo");
    }
    // buildGoodsList is evaluated as an argument, so it reads the old list before this call
    // overwrites it.
    PublicFunction::setLocalIdDataValue(buildGoodsList(ReplyValue::list(reply.value("goods_list")),
                                                       "kGoodsRechargeListArray"),
                                        "kGoodsRechargeListArray");
    postConfigEvent(notificationNames::goodsConfigFinish);
}

// The file holds the downloaded body byte for byte, with no text encoding despite its extension.
QString WebServerController::adImageFilePath()
{
    return Paths::dataDir() + "/adImage.txt";
}

// Returns at once and leaves the fetch to a new thread. No event tells of the end; readers find
// the result through getImageFromDocumentFile.
void WebServerController::downImageWithURL(const QString& url)
{
    if (!adImageDownload_)
        adImageDownload_ = std::make_unique<AdImageDownload>();
    AdImageDownload* state = adImageDownload_.get();
    std::lock_guard<std::mutex> g(state->jobsLock);
    state->reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread gets copies of the url and the flag, and of the controller's state only the
    // pointer to the download state, which joins the thread before it goes away.
    std::thread t([state, url, done] {
        // Runs before fileLock is taken, so a slow server holds up its own download and not
        // another's write.
        const HttpResponse r = HttpClient::fetch(QUrl(url), PavoImageEngine::kTimeoutMs, PavoImageEngine::kDeadlineMs,
                                                 PavoImageEngine::kMaxImageBytes);
        if (r.failed())
            qCInfo(lcConfig) << "recharge ad image download failed:" << r.error;
        {
            std::lock_guard<std::mutex> fg(state->fileLock);
            const QString path = adImageFilePath();
            // The old picture goes first, so that if the write fails no earlier ad's image is left
            // to be shown with the new ad.
            QFile::remove(path);
            // An empty file reads as no image, as after a failed download.
            if (!AtomicFile::write(path, r.failed() ? QByteArray() : r.body))
                qCWarning(lcConfig) << "recharge ad image not saved";
        }
        // Must stay the last step: reapFinished joins on the main thread as soon as it sees the
        // flag, and work placed after it would be waited for there.
        done->store(true);
    });
    // Done while jobsLock is still held, so the list is not seen without this job once its thread
    // has started.
    state->jobs.push_back(AdImageDownload::Job{std::move(t), done});
}

void WebServerController::waitForAdImageDownload()
{
    if (!adImageDownload_)
        return;
    std::vector<AdImageDownload::Job> jobs;
    {
        // The jobs are taken out under the lock and joined after it is released, so the lock is
        // not held during a long wait. Downloads started after the swap are not waited for.
        std::lock_guard<std::mutex> g(adImageDownload_->jobsLock);
        jobs.swap(adImageDownload_->jobs);
    }
    for (auto& j : jobs)
        if (j.thread.joinable())
            j.thread.join();
}

QByteArray WebServerController::getImageFromDocumentFile() const
{
    QFile f(adImageFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = f.readAll();
    // Turns an empty file, which a failed download leaves, into the same null result as a missing
    // one, so callers have one case to check.
    return bytes.isEmpty() ? QByteArray() : bytes;
}
