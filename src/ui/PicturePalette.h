#pragma once

#include <QColor>

// The pictures' palette: the colours the picture painters draw with (tools/paint-images and
// every feature's *Pictures.cpp), a namespace a set of pictures, each colour named by its role
// in its pictures. A colour that a screen or a second set uses too is the style sheet's
// (StyleSheet.h), so that every value has one name. Header-only and Qt Gui only, like the
// style sheet, so that the generator needs no toolkit.
namespace style::pictures {

// The shell: the tab bar, the back button, the alert's panel, pill buttons, the tips.
namespace shell {
inline const QColor selectedWash{232, 240, 250};  // behind a selected tab or the top of a chosen card
inline const QColor tabBarGround{238, 238, 238};  // the tab bar behind its buttons
inline const QColor badge{232, 62, 58};  // the tab's red mark
// The navigation bar's back button, at rest and pressed.
inline const QColor backFillPressed{20, 70, 130, 150};
inline const QColor backInkPressed{210, 225, 245};
// The alert's dark panel.
inline const QColor alertTop{52, 64, 88, 245};
inline const QColor alertFoot{30, 38, 54, 245};
// Pill buttons: chosen (blue) and not (grey).
inline const QColor pillTop{76, 146, 228};  // the top of a chosen pill button
inline const QColor unchosenPillFoot{104, 110, 120};
inline const QColor pageDot{196, 200, 206};  // the page indicator's dot of a page not shown
// The tips: the close button at rest, the explanation's cancel button, the direct call's panel.
inline const QColor callTipTop{56, 70, 98};
inline const QColor callTipFoot{38, 46, 62};
} // namespace shell

// The first-run pages.
namespace firstRun {
// The pages' palette: each page's gradient, and the white marks over them.
inline const QColor callingPageTop{64, 146, 232};
inline const QColor contactsPageTop{54, 158, 196};
inline const QColor contactsPageFoot{30, 102, 150};
inline const QColor rewardsPageTop{70, 132, 214};
inline const QColor rewardsPageFoot{40, 76, 150};
} // namespace firstRun

// The dial tab: the keypad, the number row, the record summary.
namespace dialTab {
inline const QColor ink{44, 48, 56};
inline const QColor letters{130, 136, 146};
inline const QColor keyLine{222, 224, 228};
inline const QColor clearKey{150, 154, 162};  // the number row's backspace
inline const QColor numberRowFoot{240, 242, 246};
inline const QColor noRecordDisc{222, 226, 232};  // behind the empty call log's handset
// The call summary's card: the rule under its title, its accessor.
inline const QColor summaryRule{230, 232, 236};
inline const QColor summaryAccessor{160, 164, 172};
} // namespace dialTab

// The dial tab's strip of buttons and its offer.
namespace strip {
inline const QColor callMark{52, 168, 83};  // the handset beside a frequent contact
// The new account's offer banner: a warm note with an orange accent.
inline const QColor offerFill{255, 251, 240};
inline const QColor offerRim{240, 200, 130};
inline const QColor offerAccent{242, 153, 0};
} // namespace strip

// The contacts: bar and foot buttons, the no-access card, sections, heads, marks, tips.
namespace contacts {
inline const QColor iconOnBlue{220, 230, 245};  // the pale marks on the blue head buttons
// The detail's foot buttons (invite, add to the desktop).
inline const QColor footButtonFillPressed{226, 232, 240};
inline const QColor footButtonRim{190, 198, 210};
inline const QColor footButtonText{50, 60, 75};
// The card shown while the address book may not be read, and its padlock.
inline const QColor noAccessCard{247, 248, 250};
inline const QColor orange{240, 146, 40};
// The list: its section headers and the ring of a contact not chosen.
inline const QColor sectionTop{246, 246, 247};
inline const QColor sectionFoot{236, 236, 238};
inline const QColor sectionRule{214, 214, 216};
inline const QColor unchosenRing{180, 180, 184};
// The detail's head: its ground, the default picture, the star of a marked contact.
inline const QColor headFoot{234, 238, 244};
inline const QColor headRule{210, 216, 226};
inline const QColor defaultHeadTop{168, 184, 206};
inline const QColor defaultHeadFoot{128, 148, 176};
inline const QColor markTop{250, 170, 70};
inline const QColor callDisabled{200, 200, 204};  // a number that cannot be called
inline const QColor tipsFill{255, 248, 224};
inline const QColor tipsRim{236, 214, 160};
inline const QColor logoTop{84, 150, 230};  // the shortcut's logo, over the pressed blue
} // namespace contacts

// The call screen: the function board, the keys, hang-up and grey buttons, heads, the notice.
namespace call {
inline const QColor ink{72, 76, 84};  // a function button's icon and caption at rest
// The function board behind those buttons, and the keypad's keys.
inline const QColor functionBoardPressedTop{226, 236, 250};
inline const QColor functionBoardPressedFoot{212, 226, 246};
inline const QColor keyFoot{246, 247, 249};
inline const QColor keyRim{210, 214, 220};
// The big buttons: hang-up (red) and hide or back (grey).
inline const QColor hangUpTop{240, 84, 76};
inline const QColor hangUp{226, 58, 54};
inline const QColor hangUpPressed{178, 36, 34};
inline const QColor hangUpPressedFoot{150, 28, 28};
inline const QColor greyButtonFoot{112, 118, 128};
inline const QColor greyButtonPressedTop{96, 102, 112};
inline const QColor greyButtonPressedFoot{74, 80, 90};
inline const QColor defaultHeadTop{222, 234, 250};
inline const QColor defaultHeadFoot{196, 214, 240};
// The system message's pop-up: its head, rim and buttons.
inline const QColor notice{241, 58, 76};
inline const QColor noticeLight{250, 98, 108};  // the top of a notice's gradient
inline const QColor noticeRim{226, 228, 232};
} // namespace call

// The account screens.
namespace account {
inline const QColor qq{18, 150, 219};  // the QQ button
} // namespace account

// The More tab: badges, the default head, the VIP mark, the red envelope.
namespace more {
inline const QColor badge{230, 60, 50};  // the "NEW" tag and the unread dot
// The account card's default head: a pale figure on light blue.
inline const QColor defaultHeadGround{214, 228, 245};
inline const QColor vip{236, 168, 38};
// The check-in row's red envelope and its gold writing.
inline const QColor envelope{222, 50, 44};
inline const QColor envelopeText{255, 214, 90};
} // namespace more

// The feedback conversation.
namespace feedback {
// The conversation's background tile and its dots.
inline const QColor conversationGround{236, 238, 241};
inline const QColor conversationDots{226, 229, 234};
} // namespace feedback

// The check-in: the coin, the calendar, success, failure and waiting, hearts, sharing.
namespace checkIn {
inline const QColor arrow{96, 96, 96};
inline const QColor coinRim{214, 150, 40};
// The desk calendar: its page, the rings that hold it, the red of a day checked in.
inline const QColor calendarRings{90, 90, 90};
inline const QColor calendarRed{230, 80, 50};
// The banners: won (warm orange, stars), failed (grey, a cloud with rain), waiting (brown,
// an hourglass).
inline const QColor successTop{238, 96, 56};
inline const QColor successFoot{246, 150, 62};
inline const QColor successStars{255, 230, 150, 200};
inline const QColor failedTop{150, 146, 140};
inline const QColor failedFoot{118, 112, 106};
inline const QColor cloud{235, 235, 235};
inline const QColor rain{200, 215, 235};
inline const QColor waitTop{176, 112, 62};
inline const QColor waitFoot{140, 86, 46};
// The beating heart.
inline const QColor heartLight{250, 110, 100};
inline const QColor heart{206, 44, 52};
inline const QColor heartRim{170, 30, 40};
inline const QColor celebrationStar{255, 236, 150};  // the stars that glow over the coins
// The share panel's icons.
inline const QColor smsGreen{60, 170, 90};
} // namespace checkIn

// The message centre: the ad stand-in, message pictures, the bubble's title.
namespace messages {
// The ad strip's stand-in while its picture loads, and a message's own.
inline const QColor adStandInLeft{232, 238, 246};
inline const QColor adStandInRight{214, 224, 238};
inline const QColor adStandInSign{160, 176, 198};
inline const QColor messagePictureGround{236, 238, 242};
inline const QColor messagePictureSign{170, 178, 190};
// The bubble's title strip.
inline const QColor bubbleTitleTop{255, 246, 236};
inline const QColor bubbleTitleFoot{253, 236, 220};
inline const QColor bubbleTitleRule{246, 200, 170};
} // namespace messages

// The balance: ribbons and badges, footer buttons, the pay tip, gifts and coins, the rules.
namespace balance {
inline const QColor giftRed{226, 60, 52};
// The pale buttons under the balance rows, at rest and pressed.
inline const QColor footerButtonFoot{240, 240, 240};
inline const QColor footerButtonPressedFoot{212, 212, 212};
// The payment tip's note.
inline const QColor payTipFill{255, 244, 214};
inline const QColor payTipRim{236, 200, 120};
// The earn-credit list: its icons' tops, the coin's sign, the tip back to the dial pad, the
// rules panel's rim and its close mark.
inline const QColor giftTop{255, 170, 80};
inline const QColor partnerTop{84, 156, 236};
inline const QColor coinSign{170, 110, 10};
inline const QColor bottomTipFill{236, 244, 253};
} // namespace balance

// The recharge list: price tags, cards, rules, tips and the carriers' and wallets' marks.
namespace recharge {
inline const QColor priceTagFoot{222, 98, 22};
// Each pay kind's own colour.
inline const QColor mobileKind{0, 120, 200};
inline const QColor unicomKind{214, 40, 40};
inline const QColor telecomKind{30, 90, 170};
inline const QColor zfbBlue{22, 119, 255};
inline const QColor unionPayKind{0, 128, 120};
} // namespace recharge

// The demo operator's ads: the marks on every banner, the gift card, the banners' gradients.
namespace demoAds {
// The message picture's gift card.
inline const QColor giftCardFrom{255, 120, 80};
inline const QColor giftCardTo{236, 64, 90};
// The banners' gradients, each a pair from the top to the foot.
inline const QColor orange1{255, 146, 60};
inline const QColor orange2{238, 86, 48};
inline const QColor green1{72, 196, 120};
inline const QColor green2{28, 150, 96};
inline const QColor blue1{74, 150, 236};
inline const QColor blue2{40, 96, 196};
inline const QColor purple1{150, 112, 232};
inline const QColor purple2{96, 70, 196};
inline const QColor teal1{58, 190, 200};
inline const QColor teal2{24, 132, 160};
inline const QColor rose1{246, 106, 140};
inline const QColor rose2{208, 58, 102};
} // namespace demoAds

// The picture generator's contact sheet.
namespace sheet {
// The contact sheet: its ground, and the light tile under each picture.
inline const QColor sheetGround{120, 128, 140};
} // namespace sheet

} // namespace style::pictures
