#pragma once

#include <QColor>

// The screens' palette: the colours that one feature's screens draw with and no other screen
// or picture does, a namespace a feature, each colour named by its role there. A colour that
// two screens or a screen and a picture share is the style sheet's (StyleSheet.h), so that
// every value has one name. Header-only and Qt Gui only, like the style sheet.
namespace style::screens {

// The check-in calendar: the weekdays' row, today and the chosen day, the days that cannot be
// chosen.
namespace calendar {
inline const QColor weekday{153, 153, 153};
inline const QColor markedDayText{242, 242, 242};  // today's and the chosen day's figures
inline const QColor today{1, 168, 230};
inline const QColor chosenDay{136, 182, 219};
inline const QColor disabledDay{169, 169, 169};
} // namespace calendar

// The latest activities' tiles: their backgrounds after the first (the alert red), and the
// words on them.
namespace activities {
inline const QColor secondTile{95, 125, 255};
inline const QColor thirdTile{255, 180, 50};
inline const QColor fourthTile{43, 192, 131};
inline const QColor tileWords{255, 241, 241};
} // namespace activities

// The check-in screen: its pale ground and its brown text (the cream is the style sheet's).
namespace checkIn {
inline const QColor ground{254, 254, 244};
inline const QColor brown{107, 75, 43};
} // namespace checkIn

// The invitation and the award: the band over the invitation's steps, the award's amount.
namespace invite {
inline const QColor band{89, 186, 252};
inline const QColor moneyRed{241, 30, 30};
} // namespace invite

// The message centre: a message's title and its date.
namespace messages {
inline const QColor title{255, 95, 32};
inline const QColor date{151, 151, 151};
} // namespace messages

// The feedback conversation: the client's bubbles (the person's own are white), the tool bar
// and the contact strip.
namespace feedback {
inline const QColor ownBubble{206, 228, 252};
inline const QColor bubbleRim{210, 210, 210};
inline const QColor ownBubbleRim{160, 196, 236};
inline const QColor toolBar = QColor::fromRgbF(0.149f, 0.149f, 0.149f);
inline const QColor contactStrip = QColor::fromRgbF(0.078f, 0.584f, 0.97f);
} // namespace feedback

} // namespace style::screens
