/*
 * Maps a request type number to its path format and reply notification name, and turns the format
 * into an address. The table is constant and indexed by position, so a lookup is one range check
 * with no search. addressFor builds on find and falls back to the bare prefix when a type is
 * unknown or has no path. An absent path is an empty string rather than a null pointer, so the
 * code can read its first character directly.
 */
#include "core/NetPhoneRequestType.h"
#include "core/NotificationNames.h"

#include <array>

namespace {
// Names as the server side and the screens know them, misspellings included.
constexpr std::array<NetPhoneRequestType, 43> kTypes{{
    {1, "", notificationNames::testHttpServerFinish},
    {2, "%@/account/reg", notificationNames::phoneRegisterFinish},
    {3, "%@/account/email_reg", notificationNames::emailRegisterFinish},
    {4, "", notificationNames::simRegisterGetNumFinish},
    {5, "%@/account/mo_reg", notificationNames::simRegisterMoRegFinish},
    {6, "%@/account/paycard_reg", notificationNames::paycardRegisterFinish},
    {7, "%@/account/nobind_login", notificationNames::phoneLoginFinish},
    {8, "%@/call", notificationNames::callFinish},
    {9, "%@/user/bind_req", notificationNames::changePhoneFinish},
    {10, "%@/user/bind_submit", notificationNames::bindNewPhoneFinish},
    {11, "%@/user/wallet", notificationNames::searchBalanceFinish},
    {12, "%@/user/find_pwd", notificationNames::phoneFindPwdFinish},
    {13, "%@/user/change_pwd", notificationNames::modifyPwdFinish},
    {14, "%@/user/show_num", notificationNames::showPhoneFinish},
    {15, "%@/config/sysmsg", notificationNames::getSysMessageFinish},
    {16, "%@/statistic/install", notificationNames::recordInstallNumberFinish},
    {17, "", notificationNames::submitSuggestFinish},
    {18, "%@/statistic/push_notify", notificationNames::pushFeedbackFinish},
    {19, "", notificationNames::rechargeOldServerFinish},
    {20, "", notificationNames::pushFeedbackFinish},
    {21, "", notificationNames::checkinConfigFinish},
    {22, "%@/check_in", notificationNames::checkinFinish},
    {23, "%@/config/app", notificationNames::defaultConfigFinish},
    {24, "%@/user/giftpkg_leftime", notificationNames::thirtyMinuteInfoFinish},
    {25, "%@/config/tpl", notificationNames::templateConfigFinish},
    {26, "%@/statistic/cpc", notificationNames::cpcActiveFinish},
    {27, "%@/order/is_first", notificationNames::checkRechargeFinish},
    {28, "%@/config/goods", ""},
    {29, "%@/order/iphone_pay", notificationNames::appstoreRechargeFinish},
    {30, "%@/order/pay", notificationNames::rechargeFinish},
    {31, "%@/account/third_login", notificationNames::thirdLoginFinish},
    {32, "%@/user/third_bind", notificationNames::thirdBindFinish},
    {33, "%@/statistic/token", notificationNames::tokenReportFinish},
    {34, "", notificationNames::send91UidFinish},
    {35, "%@/user/info", notificationNames::userInfoFinish},
    {36, "%@/user/share_acct", notificationNames::searchLoveBalanceFinish},
    {37, "%@/user/share", notificationNames::shareLoveMoneyFinish},
    {38, "%@/contacts/backup", notificationNames::contactBackUpFinish},
    {39, "%@/contacts/down", notificationNames::contactRecoveryFinish},
    {40, "%@/contacts/info", notificationNames::contactBackUpInfoFinish},
    {41, "%@/config/ad_conf", ""},
    {42, "%@/bounty/award_money", notificationNames::awardMoneyTypeFinish},
    {43, "%@/config/update", notificationNames::updateVersionFinish},
}};
} // namespace

const NetPhoneRequestType* NetPhoneRequestType::find(int type)
{
    // Without this check type 0 would give index -1, which turns into a huge number in the cast to
    // size_t below.
    if (type < kFirst || type > kLast)
        return nullptr;
    // Row position stands in for a comparison with the type member: type 8 reads kTypes[7] and
    // type 43 reads kTypes[42]. Rows must stay in ascending order without a gap, and kLast has to
    // move together with the array size.
    return &kTypes[size_t(type - 1)];
}

QString NetPhoneRequestType::addressFor(int type, const QString& prefix)
{
    const NetPhoneRequestType* t = find(type);
    // The null test comes first because a type such as 44 has no row to dereference. Types 4 and
    // 17 have an empty format and get the prefix back unchanged.
    if (!t || !*t->path)
        return prefix;
    QString path = QString::fromLatin1(t->path);
    // The marker is swapped as plain text, since QString::arg does not know "%@". With prefix P,
    // type 8 turns "%@/call" into "P/call"; the edit is made on the local copy, not on the table.
    return path.replace(QLatin1String("%@"), prefix);
}
