#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// What the More tab decides without a view: its menu from the operator's function switches
// and the stored account (rebuilt each time the tab shows), the offers row's "new" mark, the
// notice button's unread mark and the texts of the account card.
namespace MoreMenuFlow {

// The rows by tag.
constexpr int kOffersRow = 1;
constexpr int kBalanceRow = 2;
constexpr int kDisplayNumberRow = 3;
constexpr int kAccountCardRow = 5;
constexpr int kSetupRow = 8;
constexpr int kHelpRow = 11;
constexpr int kCheckInRow = 14;
constexpr int kInviteRow = 15;
constexpr int kActivitiesRow = 16;

// The switches of the packaged configuration's "ios_function_more" section.
constexpr char kNoticeSwitch[] = "ios_system_notice";
constexpr char kServiceCallSwitch[] = "ios_service_call";
constexpr char kCheckInSwitch[] = "ios_reward_sign";
constexpr char kOffersSwitch[] = "ios_lasted_discount";
constexpr char kDisplayNumberSwitch[] = "ios_outing_display";
constexpr char kBalanceSwitch[] = "ios_query_balance";
constexpr char kSetupSwitch[] = "ios_reward_setting";
constexpr char kInviteSwitch[] = "ios_reward_invite";
constexpr char kHelpSwitch[] = "ios_app_helpcenter";
// The latest activities' row, first of the last section: the operator's way to its
// promotions (no page code opens that screen).
constexpr char kActivitiesSwitch[] = "ios_lasted_activity";
constexpr char kActivitiesTitle[] = "最新活动";

// A function is on when its dictionary's "ios_function_open" is the text "1".
bool isOn(const QVariantMap& moreInfo, const char* key);

struct Row {
    int tag;
    QString title;
};
using Section = QList<Row>;

// The sections in order: the account card (only while an account id is stored), the daily
// red envelope (only when its row is there), then the two menu sections, which stay even when
// empty. `available(tag)`: whether the screen a row opens is in this build; a row that would
// lead nowhere is left out.
QList<Section> model(const QVariantMap& moreInfo, const QString& accountId, const std::function<bool(int tag)>& available);

// The offers row's "new" mark at `now`: within two days (172800 s either way) of the stored
// start of the period it shows until the offers page was opened; otherwise a new period
// starts now and the mark shows.
bool offersNewMark(const QDateTime& now);
constexpr qint64 kNewMarkPeriodSeconds = 172800;
// Opening the offers page: the mark goes until the next period.
void offersOpened();

// At least one stored system message is unread.
bool hasUnreadMessage();

// The card's lines: "section_account" with the software name, then the account id; and
// "bind_phone" with the bound number or "bind_phone_sub_title".
QString accountText(const QString& softwareName, const QString& accountId);
QString phoneText(const QString& mobile);

} // namespace MoreMenuFlow
