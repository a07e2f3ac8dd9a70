#pragma once

#include <QString>
#include <QVariant>

// A setting of the settings store by its stored name and the type it is read as, so that a
// screen reads `settings::showHiddenFunction.value()` instead of spelling the key and
// choosing the accessor each time:
//
//   if (settings::isChinaAccount.value()) ...
//   settings::newBeforeFavourableTouch.setValue(true);
//
// bool keys read through the boolean accessor (NO when missing), QString keys through the
// text accessor ("" when missing or not text), QVariant keys through the object accessor
// (invalid when missing); int keys are objects read as integers (0 when missing or not a
// number). A write is the store's own: seen by every reader at once and on disk when it
// returns.
template <typename T>
class SettingKey {
public:
    constexpr explicit SettingKey(const char* name) : name_(name) {}

    constexpr const char* name() const { return name_; }
    QString key() const { return QString::fromLatin1(name_); }
    T value() const;
    void setValue(const T& value) const;
    // Removes the stored value.
    void remove() const;

private:
    const char* name_;
};

template <> bool SettingKey<bool>::value() const;
template <> void SettingKey<bool>::setValue(const bool& value) const;
template <> QString SettingKey<QString>::value() const;
template <> void SettingKey<QString>::setValue(const QString& value) const;
template <> int SettingKey<int>::value() const;
template <> void SettingKey<int>::setValue(const int& value) const;
template <> QVariant SettingKey<QVariant>::value() const;
template <> void SettingKey<QVariant>::setValue(const QVariant& value) const;

// The settings that screens read. Add a key here, by its stored name, before a screen reads
// it; keys that only one service reads stay with that service.
namespace settings {

// The account.
inline constexpr SettingKey<QString> accountId{"xvid"};
inline constexpr SettingKey<QString> accountPassword{"xvpsw"};
inline constexpr SettingKey<QString> mobile{"mobile"};
inline constexpr SettingKey<QString> email{"email"};
inline constexpr SettingKey<bool> qqLoginFlag{"qqLoginFlag"};
inline constexpr SettingKey<bool> qqBindFlag{"qqBindFlag"};
inline constexpr SettingKey<bool> isChinaAccount{"kIsChinaAcount"};
inline constexpr SettingKey<QString> currentCountryCode{"kCurrentCountryCode"};
inline constexpr SettingKey<QString> currentCountryName{"kCurrentCountryName"};
inline constexpr SettingKey<bool> isRechargedAccount{"kIsRechargedAccount"};
inline constexpr SettingKey<bool> isVip{"kIsVipFlag"};
// The QQ sign-in of the account: the nickname, the open id and token (kept in the
// credential store), the token's expiry date; YES while a QQ account without a number is
// due the tip to bind one.
inline constexpr SettingKey<QString> qqNickName{"kQQNickName"};
inline constexpr SettingKey<QString> qqLoginOpenId{"qqLoginOpenId"};
inline constexpr SettingKey<QString> qqLoginToken{"qqLoginToken"};
inline constexpr SettingKey<QVariant> qqLoginExpireDate{"qqLoginExpireDate"};
inline constexpr SettingKey<bool> qqBindTipNeedShow{"kQQbindTipNeedShow"};
// The SIM registration: the number the SMS goes to (from the server) and the client's SIM
// session id (made once at first start).
inline constexpr SettingKey<QString> moPhoneNumber{"kMoPhoneNum"};
inline constexpr SettingKey<QString> moPhoneSid{"kMoPhoneSid"};
// "0" once the new account's first sign-in is over.
inline constexpr SettingKey<QString> newAccountFirstLoginFlag{"kNewAccountFirstLoginFlag"};

// Switches.
// The server's feature switch: YES shows the hidden set of features.
inline constexpr SettingKey<bool> showHiddenFunction{"kShowHiddenFunction"};
inline constexpr SettingKey<bool> newBeforeFavourableTouch{"kNewBeforeFavourableTouch"};
// When the More tab's offers row last started showing its "new" mark (a date).
inline constexpr SettingKey<QVariant> lastShowNewBeforeFavourable{"kLastShowNewBeforeFavourable"};
// YES while a feedback reply waits unread (the guides' suggestions row shows "new").
inline constexpr SettingKey<bool> feedBackViewNeedNewTip{"kFeedBackViewNeedNewTip"};
inline constexpr SettingKey<bool> needReloadRechargeData{"kNeedReloadRechargeData"};
inline constexpr SettingKey<int> dialModeType{"kDialModeType"};
inline constexpr SettingKey<QString> defaultDialMode{"kDefaultDialMode"};
// The dial pad's key sound, read by the dial pad and the dial settings: on while it reads as
// a number other than 0 (missing: off); the dial settings store "1" or "0".
inline constexpr SettingKey<QVariant> dialSoundFlag{"kDialSoundFlag"};
// The dial-mode screen's tips (from the server).
inline constexpr SettingKey<QString> dialModelTips{"kDialModelTips"};
// YES once the client has started for the first time, and its first-start marks.
inline constexpr SettingKey<bool> firstLoadApp{"kFirstLoadApp"};
inline constexpr SettingKey<bool> autoRegist{"kAutoRegist"};
inline constexpr SettingKey<bool> showSlidScreenFlag{"kShowSlidScreenFlag"};
inline constexpr SettingKey<QString> defaultSameFlag{"kDefaultSameFlag"};
// The day the expiry tip last showed (yyyy-MM-dd).
inline constexpr SettingKey<QString> expirationDateTip{"kExpirationDateTip"};
// The signing certificate's expiry date.
inline constexpr SettingKey<QString> cerExpirationDate{"kCerExpirationDate"};
// The push token and whether the server has it, with the alerts state it was told.
inline constexpr SettingKey<QString> remotePushDeviceToken{"kRemotePushDeviceToken"};
inline constexpr SettingKey<bool> remotePushTokenReportFlag{"kRemotePushTokenReportFlag"};
inline constexpr SettingKey<bool> remotePushTokenState{"kRemotePushTokenState"};
// The flags the server's configuration and system-message replies leave.
inline constexpr SettingKey<QString> getGoodsCfgFlag{"kGetGoodsCgfFlag"};
inline constexpr SettingKey<QString> getSysMessageFlag{"kGetSysMessageFlag"};
inline constexpr SettingKey<QString> getAdInfoListFlag{"kGetAdInfoListFlag"};
// When the system alert last showed (a date).
inline constexpr SettingKey<QVariant> systemAlertShowDate{"kSystemAlertShowDate"};
// When the offers tip last showed (a date).
inline constexpr SettingKey<QVariant> lastShowFavourableTipTime{"kLastShowFavourableTipTime"};

// The client and its operator.
inline constexpr SettingKey<QString> phoneType{"kPhoneType"};
inline constexpr SettingKey<QString> appStoreId{"kAppStoreId"};
inline constexpr SettingKey<QString> paySource{"kPaySource"};
inline constexpr SettingKey<QString> invitedWay{"invited_way"};
// The operator's API server ("host:port") and the access gateway's types.
inline constexpr SettingKey<QString> mainServerAddress{"kMainServerAddress"};
inline constexpr SettingKey<QString> agwAnType{"kAGWAnType"};
inline constexpr SettingKey<QString> agwKnType{"kAGWKnType"};
inline constexpr SettingKey<QString> agwTkType{"kAGWTkType"};
// The voice proxies the server names (lists of hosts and of ports, one index each), and the
// one a direct call chose, with the day it chose it (yyyy-MM-dd).
inline constexpr SettingKey<QVariant> vpsHostArray{"kVPSHostArray"};
inline constexpr SettingKey<QVariant> vpsPortArray{"kVPSPortArray"};
inline constexpr SettingKey<QString> directCallVoip{"kDirectCallVoip"};
inline constexpr SettingKey<QString> directCallPort{"kDirectCallPort"};
inline constexpr SettingKey<QString> directCallDate{"kDirectCallDate"};
// The operator's call-back contact in the address book: its name and its numbers.
inline constexpr SettingKey<QString> appContactName{"ios_software_app_contact_name"};
inline constexpr SettingKey<QString> appContactNumbers{"ios_software_app_contact_numlist"};
inline constexpr SettingKey<QString> version{"kVersion"};
// The newest version the server announced.
inline constexpr SettingKey<QString> updateVersion{"kUpdateVersion"};
inline constexpr SettingKey<QString> brandId{"kBrandId"};
inline constexpr SettingKey<QString> inviteNumber{"kInviteNumber"};
inline constexpr SettingKey<QString> publicKey{"kPublicKey"};
inline constexpr SettingKey<QString> customerServicePhone{"kCustomerServicePhone"};
inline constexpr SettingKey<QString> customerServiceQQ{"kCustomerServiceQQ"};
inline constexpr SettingKey<QString> customerPhone{"kCustomerPhone"};
inline constexpr SettingKey<QString> customerQQ{"kCustomerQQ"};
inline constexpr SettingKey<QString> customerTime{"kCustomerTime"};

// Web pages the server names.
inline constexpr SettingKey<QString> helpWebUrl{"kHelpWebURL"};
inline constexpr SettingKey<QString> tariffWebUrl{"kTariffWebURl"};
inline constexpr SettingKey<QString> favorableTipUrl{"kFavorableTipURL"};
inline constexpr SettingKey<QString> feeUrl{"kFeeURL"};
inline constexpr SettingKey<QString> webSiteUrl{"kWebSiteURL"};
// The operator's website as its platform names it (the default configuration's "url_website").
inline constexpr SettingKey<QString> platformWebSiteUrl{"kPlatformWebSiteURL"};
// The QQ sign-in provider's addresses and the feedback service's.
inline constexpr SettingKey<QString> qqAuthorizeUrl{"kQQAuthorizeURL"};
inline constexpr SettingKey<QString> qqTokenUrl{"kQQTokenURL"};
inline constexpr SettingKey<QString> qqUserInfoUrl{"kQQUserInfoURL"};
inline constexpr SettingKey<QString> feedbackUrl{"kFeedbackURL"};
inline constexpr SettingKey<QString> appStoreUrl{"kAppStoreURL"};
inline constexpr SettingKey<QString> iphoneOrderHost{"kIphoneOrderHost"};

// How long after a new account's first sign-in the operator lets the bind tip show, in
// seconds (its configuration's "dail_dismiss_hour", in hours).
inline constexpr SettingKey<QVariant> bindTipSeconds{"kThirtyEndTipsInfoEndTime"};

// Texts the server gives.
inline constexpr SettingKey<QString> shareTextSms{"share_text_sms"};
inline constexpr SettingKey<QString> smsHeadTitle{"kSMSHeadTitle"};
inline constexpr SettingKey<QString> smsDetailText{"kSMSDetailText"};
inline constexpr SettingKey<QString> rechargeTipText{"kRechargeTipText"};
inline constexpr SettingKey<QString> rechargeTipShowTime{"kRechargeTipShowTime"};
inline constexpr SettingKey<QString> sendToFriendsHide{"kSendToFriendsHide"};
// The payment tip of the system-message reply (the balance screen's tip strip).
inline constexpr SettingKey<QString> payInfo{"kPayInfo"};
// The offers text of the system-message reply.
inline constexpr SettingKey<QString> favourableInfo{"kFavourableInfo"};
// The recharge list's recommended amount and whether a card is needed.
inline constexpr SettingKey<QString> recommandMoneyName{"kRecommandMoneyName"};
inline constexpr SettingKey<bool> rechargeNeedXvCard{"kRechargeNeedXvCard"};
// "appear" while the store's own recharge list shows.
inline constexpr SettingKey<QString> appstoreRechargeShow{"kAppstoreRechargeShow"};
// The invitation screen's headline.
inline constexpr SettingKey<QString> inviteTitle{"kInviteTitle"};
// The earn-credit page: the reward's rate (yuan a minute) and validity (days), and whether
// its rules panel opens by itself (once, after installation).
inline constexpr SettingKey<QString> callBackTariff{"kCallBackTariff"};
inline constexpr SettingKey<QString> validTime{"kValidTime"};
inline constexpr SettingKey<bool> needShowRewardRules{"kNeedShowRewardRulesInMakeTelephoneFare"};
inline constexpr SettingKey<QString> bindSocialWebTip{"more_page_bind_social_web_tip"};
// The bound-phone screens' tip and the invitation rules.
inline constexpr SettingKey<QString> bindPhoneTip{"more_page_bind_phone_tip"};
inline constexpr SettingKey<QString> inviteRule{"kInviteRule"};

// Marks of screens.
// YES once the feedback screen has shown its contact row (it shows on the first display).
inline constexpr SettingKey<bool> feedbackShowContactView{"FB_ShowContactView"};

// Archived records and lists (read with ArchivedList).
inline constexpr SettingKey<QVariant> rechargeAdViewInfo{"kRechargeAdViewInfo"};
inline constexpr SettingKey<QVariant> goodsRechargeList{"kGoodsRechargeListArray"};
inline constexpr SettingKey<QVariant> appstoreRechargeList{"kAppstoreRechargeListArray"};
inline constexpr SettingKey<QVariant> rechargePayTypes{"kRechargePayTypeArray"};
inline constexpr SettingKey<QVariant> makeTelephoneList{"kMakeTelephoneList"};
// The recharge list as shown: the goods, then the store's own when it shows.
inline constexpr SettingKey<QVariant> rechargeListNodeArray{"kRechargeListNodeArray"};
// The activities page's tiles and the operator's.
inline constexpr SettingKey<QVariant> dialActivityInfoList{"kDialActivityInfoList"};
inline constexpr SettingKey<QVariant> dialActivityOperatorList{"kDialActivityOperatorList"};
// The dial tab's explain items for accounts that recharged (feature switch on) and for new ones.
inline constexpr SettingKey<QVariant> dialTipsInfo{"kDialTipsInfo"};
inline constexpr SettingKey<QVariant> dialNewUserTipsInfo{"kDialNewUserTipsInfo"};

// The operator's update offer and the invitation's terms, as the configuration stored them.
inline constexpr SettingKey<QString> updateMandatory{"kUpdateMandatory"};
inline constexpr SettingKey<QString> updateInfo{"kUpdateInfo"};
inline constexpr SettingKey<QString> updateAddress{"kUpdateAddress"};
inline constexpr SettingKey<QString> versionUpdateUrl{"kVersionUpdateUrl"};
inline constexpr SettingKey<QString> templateConfigSameFlag{"kTemeplateConfigSameFlag"};
inline constexpr SettingKey<QString> inviteMoney{"kInviteMoney"};
inline constexpr SettingKey<QString> inviteCommission{"kInviteCommission"};
inline constexpr SettingKey<QString> inviteDate{"kInviteDate"};

} // namespace settings
