#pragma once

// The names of the notifications that cross folders, declared once: the poster and its
// observers spell them through these. The values are the names the server side knew,
// misspellings included ("Fininsh").
namespace notificationNames {

// The replies of the API server, one per request type (NetPhoneRequestType).
inline constexpr char testHttpServerFinish[] = "kNotificationTestHttpServerFinish";
inline constexpr char phoneRegisterFinish[] = "kNotificationPhoneRegisterFinish";
inline constexpr char emailRegisterFinish[] = "kNotificationEmailRegisterFinish";
inline constexpr char simRegisterGetNumFinish[] = "kNotificationSimRegisterGetNumFinish";
inline constexpr char simRegisterMoRegFinish[] = "kNotificationSimRegisterMoRegFinish";
inline constexpr char paycardRegisterFinish[] = "kNotificationPaycardRegisterFinish";
inline constexpr char phoneLoginFinish[] = "kNotificationPhoneLoginFinish";
inline constexpr char callFinish[] = "kNotificationCallFinish";
inline constexpr char changePhoneFinish[] = "kNotificationChangePhoneFinish";
inline constexpr char bindNewPhoneFinish[] = "kNotificationBindNewPhoneFinish";
inline constexpr char searchBalanceFinish[] = "kNotificationSearchBalanceFinish";
inline constexpr char phoneFindPwdFinish[] = "kNotificationPhoneFindPwdFinish";
inline constexpr char modifyPwdFinish[] = "kNotificationModifyPwdFinish";
inline constexpr char showPhoneFinish[] = "kNotificationShowPhoneFinish";
inline constexpr char getSysMessageFinish[] = "kNotificationGetSysMessageFinish";
inline constexpr char recordInstallNumberFinish[] = "kNotificationRecordInstallNumberFinish";
inline constexpr char submitSuggestFinish[] = "kNotificationsubmitSuggestFinish";
inline constexpr char pushFeedbackFinish[] = "kNotificationPushFeedbackFinish";
inline constexpr char rechargeOldServerFinish[] = "kNotificationRechargeOldServerFinish";
inline constexpr char checkinConfigFinish[] = "kNotificationCheckinConfigFinish";
inline constexpr char checkinFinish[] = "kNotificationCheckinFinish";
inline constexpr char defaultConfigFinish[] = "kNotificationDefaultConfigFinish";
inline constexpr char thirtyMinuteInfoFinish[] = "kNotificationThirtyMinuteInfoFinish";
inline constexpr char templateConfigFinish[] = "kNotificationTempateConfigFinish";
inline constexpr char cpcActiveFinish[] = "kNotificationCPCActiveFinish";
inline constexpr char checkRechargeFinish[] = "kNotificationCheckRechargeFininsh";
inline constexpr char appstoreRechargeFinish[] = "kNotificationAppstoreRechargeFininsh";
inline constexpr char rechargeFinish[] = "kNotificationRechargeFininsh";
inline constexpr char thirdLoginFinish[] = "kNotificationThirdLoginFininsh";
inline constexpr char thirdBindFinish[] = "kNotificationThirdBindFininsh";
inline constexpr char tokenReportFinish[] = "kNotificationTokenReportFininsh";
inline constexpr char send91UidFinish[] = "kNotificationSend91UidFinish";
inline constexpr char userInfoFinish[] = "kNotificationUserInfoFinish";
inline constexpr char searchLoveBalanceFinish[] = "kNotificationSearchLoveBalanceFinish";
inline constexpr char shareLoveMoneyFinish[] = "kNotificationShareLoveMoneyFinish";
inline constexpr char contactBackUpFinish[] = "kNotificationContactBackUpFinish";
inline constexpr char contactRecoveryFinish[] = "kNotificationContactRecoveryFinish";
inline constexpr char contactBackUpInfoFinish[] = "kNotificationContactBackUpInfoFinish";
inline constexpr char awardMoneyTypeFinish[] = "kNotificationAwardMoneyTypeFinish";
inline constexpr char updateVersionFinish[] = "kNotificationUpdateVersionFinish";

// The web-server controller's own announcements.
inline constexpr char signErrorEvent[] = "kNotificationSignErrorEvent";
inline constexpr char adListInfoFinish[] = "kNotificationAdListInfoFinish";
inline constexpr char updateLoginView[] = "kNotificationUpdateLoginView";
inline constexpr char updateVpsArray[] = "kNotificationUpdateVPSArray";
inline constexpr char goodsConfigFinish[] = "kNotificationGetGoodsCGFFininsh";
inline constexpr char updateVersion[] = "kNotificationUpdateVersion";

// An ad's picture arrived (the image engine, on its download thread).
inline constexpr char adImageFinish[] = "kNotificationAdImageFinish";

// A wallet payment ended (the push handler's callback from the payment app).
inline constexpr char alixPayRechargeFinish[] = "kNotificationAlixPayRechargeFininsh";

// The contact engine: the address book starts loading, it reloaded, the common contacts
// changed, the dial-pad search rebuilt (on the loading thread), a contact's head photo found.
inline constexpr char loadContactDataBegin[] = "loadContactDataBegin";
inline constexpr char allContactDataChanged[] = "allContactDataChanged";
inline constexpr char commonContactDataChanged[] = "commonContactDataChanged";
inline constexpr char searchLoadFinished[] = "searchLoadFinished";
inline constexpr char contactHeadChanged[] = "KNotifyContactHeadChanged";

// Call records written: by the call screen, a contact's detail, a sign-in (the records of
// the account); {"Record": the newest record} when there is one.
inline constexpr char callRecordRefresh[] = "CallRecordRefresh";

// The dial tab's tips may change: another call was placed.
inline constexpr char dialTipsInfoChanged[] = "DialTipsInfoChanged";

} // namespace notificationNames
