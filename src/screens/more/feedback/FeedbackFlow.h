#pragma once

#include <QString>
#include <QVariantMap>

// The feedback screen's logic without a view: the message it posts and how its rows are
// told apart.
namespace FeedbackFlow {

inline constexpr char kDevReply[] = "dev_reply";
// How long the refresh header stays after a fetch has ended.
inline constexpr qint64 kDoneLoadingDelayMs = 1000;
// The width the text of a row wraps in, and what a row adds to the text's height.
inline constexpr double kTextWidth = 226;
inline constexpr double kRowPadding = 60;

// The message posted: "content" the text typed, "remark" {"mac地址": the device id},
// "contact" {"uid": "xvid", "手机号": "mobile"}. The contact details the subscriber enters on
// the service's contact screen are only shown in the contact row: they never travel.
QVariantMap message(const QString& content);

// Whether an entry of the conversation is the support's ("dev_reply": the left-hand cell).
bool isDevReply(const QVariantMap& entry);

// "Your contact information" and the details, as the contact row shows them once saved.
QString contactRowText(const QString& contactDetails);

} // namespace FeedbackFlow
