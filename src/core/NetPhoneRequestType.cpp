#include "core/NetPhoneRequestType.h"

#include <array>

namespace {
// Names as the server side and the screens know them, misspellings included.
constexpr std::array<NetPhoneRequestType, 43> kTypes{{
    {1, "", "kNotificationTestHttpServerFinish"},
    {2, "%@/account/reg", "kNotificationPhoneRegisterFinish"},
    {3, "%@/account/email_reg", "kNotificationEmailRegisterFinish"},
    {4, "", "kNotificationSimRegisterGetNumFinish"},
    {5, "%@/account/mo_reg", "kNotificationSimRegisterMoRegFinish"},
    {6, "%@/account/paycard_reg", "kNotificationPaycardRegisterFinish"},
    {7, "%@/account/nobind_login", "kNotificationPhoneLoginFinish"},
    {8, "%@/call", "kNotificationCallFinish"},
    {9, "%@/user/bind_req", "kNotificationChangePhoneFinish"},
    {10, "%@/user/bind_submit", "kNotificationBindNewPhoneFinish"},
    {11, "%@/user/wallet", "kNotificationSearchBalanceFinish"},
    {12, "%@/user/find_pwd", "kNotificationPhoneFindPwdFinish"},
    {13, "%@/user/change_pwd", "kNotificationModifyPwdFinish"},
    {14, "%@/user/show_num", "kNotificationShowPhoneFinish"},
    {15, "%@/config/sysmsg", "kNotificationGetSysMessageFinish"},
    {16, "%@/statistic/install", "kNotificationRecordInstallNumberFinish"},
    {17, "", "kNotificationsubmitSuggestFinish"},
    {18, "%@/statistic/push_notify", "kNotificationPushFeedbackFinish"},
    {19, "", "kNotificationRechargeOldServerFinish"},
    {20, "", "kNotificationPushFeedbackFinish"},
    {21, "", "kNotificationCheckinConfigFinish"},
    {22, "%@/check_in", "kNotificationCheckinFinish"},
    {23, "%@/config/app", "kNotificationDefaultConfigFinish"},
    {24, "%@/user/giftpkg_leftime", "kNotificationThirtyMinuteInfoFinish"},
    {25, "%@/config/tpl", "kNotificationTempateConfigFinish"},
    {26, "%@/statistic/cpc", "kNotificationCPCActiveFinish"},
    {27, "%@/order/is_first", "kNotificationCheckRechargeFininsh"},
    {28, "%@/config/goods", ""},
    {29, "%@/order/iphone_pay", "kNotificationAppstoreRechargeFininsh"},
    {30, "%@/order/pay", "kNotificationRechargeFininsh"},
    {31, "%@/account/third_login", "kNotificationThirdLoginFininsh"},
    {32, "%@/user/third_bind", "kNotificationThirdBindFininsh"},
    {33, "%@/statistic/token", "kNotificationTokenReportFininsh"},
    {34, "", "kNotificationSend91UidFinish"},
    {35, "%@/user/info", "kNotificationUserInfoFinish"},
    {36, "%@/user/share_acct", "kNotificationSearchLoveBalanceFinish"},
    {37, "%@/user/share", "kNotificationShareLoveMoneyFinish"},
    {38, "%@/contacts/backup", "kNotificationContactBackUpFinish"},
    {39, "%@/contacts/down", "kNotificationContactRecoveryFinish"},
    {40, "%@/contacts/info", "kNotificationContactBackUpInfoFinish"},
    {41, "%@/config/ad_conf", ""},
    {42, "%@/bounty/award_money", "kNotificationAwardMoneyTypeFinish"},
    {43, "%@/config/update", "kNotificationUpdateVersionFinish"},
}};
} // namespace

const NetPhoneRequestType* NetPhoneRequestType::find(int type)
{
    if (type < kFirst || type > kLast)
        return nullptr;
    return &kTypes[size_t(type - 1)];
}

QString NetPhoneRequestType::addressFor(int type, const QString& prefix)
{
    const NetPhoneRequestType* t = find(type);
    if (!t || !*t->path)
        return prefix;
    QString path = QString::fromLatin1(t->path);
    return path.replace(QLatin1String("%@"), prefix);
}
