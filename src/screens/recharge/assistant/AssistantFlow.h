#pragma once

#include <QList>
#include <QString>

// The dial-assistant hub apart from its views: its rows by the server's feature switch,
// the value each shows, and where a tap leads.
namespace AssistantFlow {

// Rows by their string-table keys, in order.
enum class Row { Balance, Fee, CityCode, Tariff, Offers };

inline constexpr char kAdSlot[] = "000201";
inline constexpr double kCarouselHeight = 60;
inline constexpr int kCarouselShowType = 2;
inline constexpr char kTariffValue[] = "国内低至0.01元/分钟";
inline constexpr char kTariffEvent[] = "QueryBalance_click_tariff";
inline constexpr char kCityCodeKey[] = "kUserDefaultCityCode";

// All five with the switch on; the balance and the international code without.
QList<Row> rows(bool featureSwitch);
// The row's string-table key ("Query_balance", "dial_assistant_fee"...).
const char* key(Row row);
// The value beside the title: the account's international code for its row, the tariff's
// fixed teaser for the tariff, nothing for the rest. `accountId` is "xvid".
QString value(Row row, const QString& accountId);
// The international code stored for the account ("<account>_kUserDefaultCityCode").
QString cityCode(const QString& accountId);

} // namespace AssistantFlow
