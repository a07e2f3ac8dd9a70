#pragma once

#include <QString>
#include <QVariantMap>

// The QQ account binding without a view: what counts as bound, what a binding stores and
// what turning the switch off forgets (nothing is sent for that).
namespace BindSocialFlow {

inline constexpr int kQQRowTag = 10000;
inline constexpr int kBindRequestType = 32;  // "kNotificationThirdBindFininsh"
inline constexpr qint64 kAfterNoticeMs = 2000;
inline constexpr double kNoticeSeconds = 2.0;

// Results 0 and 28 (bound already) both leave the QQ account bound.
bool isBound(const QVariantMap& reply);

// The row's title: "%@：" of the main title while bound.
QString rowTitle(const QString& mainTitle, bool bound);

// A binding the server confirmed: "qqBindFlag" YES, the nickname (a null one removes the
// stored one) and the bound-QQ activity done for the stored account.
void storeBinding(const QString& nickname);
// The switch turned off: "qqBindFlag" and "kQQNickName" removed.
void forgetBinding();

} // namespace BindSocialFlow
