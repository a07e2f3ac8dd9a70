#pragma once

#include <QColor>
#include <QStringView>

#include <array>
#include <optional>

// The client's look in one place: the brand colours, the type sizes and the metrics that
// recur across screens. Colours are named by their role, not their tone. Screens use the
// constants (`style::accent.color()`, `ui::Font::system(style::typeBody)`); layout files name
// them ("textColor": "accent", "font": { "system": "body" }); the picture generator (tools/paint-images) paints with the
// same colours. Header-only and Qt Gui only, so that the generator needs no toolkit.
namespace style {

struct Colour {
    const char* name;
    int r, g, b;
    double alpha = 1.0;

    QColor color() const
    {
        QColor c(r, g, b);
        if (alpha < 1.0)
            c.setAlphaF(float(alpha));
        return c;
    }
    // The same colour with another opacity, 0 to 255: the picture painters' 8-bit washes.
    QColor withAlpha(int alpha255) const { return QColor(r, g, b, alpha255); }
    // The same colour with another opacity, 0 to 1: the one spelling of the screens and the toolkit.
    QColor withOpacity(double opacity) const
    {
        QColor c(r, g, b);
        c.setAlphaF(float(opacity));
        return c;
    }
};

// Colours by what they are for. Greys a shade apart (98 and 108, 135 and 138) stay apart:
// each is the grey its screens are drawn with.

// The brand's blue and its tones.
inline constexpr Colour accent{"accent", 48, 119, 205};                   // bars, buttons, links, tints
inline constexpr Colour accentLight{"accentLight", 72, 140, 222};         // the tops of blue gradients
inline constexpr Colour accentPressed{"accentPressed", 33, 92, 166};      // a blue control pressed
inline constexpr Colour accentShade{"accentShade", 26, 76, 140};          // the foot of a pressed blue gradient

// The green of calling and its tones, as the call buttons are painted.
inline constexpr Colour callLight{"callLight", 64, 190, 106};             // the tops of green gradients
inline constexpr Colour call{"call", 46, 170, 88};                        // the call button's body
inline constexpr Colour callPressed{"callPressed", 32, 136, 68};          // a green control pressed
inline constexpr Colour callShade{"callShade", 26, 116, 58};              // the foot of a pressed green gradient

// Backgrounds.
inline constexpr Colour groupedBackground{"groupedBackground", 235, 235, 236}; // behind grouped content
inline constexpr Colour cellBackground{"cellBackground", 245, 245, 245};  // cell backgrounds, pressed rows
inline constexpr Colour formBackground{"formBackground", 246, 246, 246};  // behind forms and pages of rows
inline constexpr Colour barBackground{"barBackground", 248, 248, 248};    // bars and strips at a screen's edge

// Text.
inline constexpr Colour primaryText{"primaryText", 35, 35, 35};           // titles and values
inline constexpr Colour rowTitle{"rowTitle", 48, 48, 48};                 // row titles, a shade lighter than black
inline constexpr Colour secondaryText{"secondaryText", 108, 108, 108};    // explanations, captions
inline constexpr Colour secondaryTitle{"secondaryTitle", 98, 98, 98};     // secondary titles, a form's fields, counters
inline constexpr Colour inactive{"inactive", 120, 120, 120};              // labels and icons at rest, disabled titles
inline constexpr Colour caption{"caption", 135, 135, 135};                // small print under a row, a tip's title and text
inline constexpr Colour muted{"muted", 138, 138, 138};                    // thin panel rims, notes under a form
inline constexpr Colour textOnGold{"textOnGold", 124, 93, 2};             // the check-in's text on its gold

// Lines.
inline constexpr Colour separator{"separator", 200, 200, 200};            // row separators
inline constexpr Colour divider{"divider", 224, 224, 224};                // lines between rows and fields
inline constexpr Colour cardRim{"cardRim", 214, 218, 224};                // the rims of cards, bubbles and keys

// Controls and states.
inline constexpr Colour secondaryButton{"secondaryButton", 150, 156, 166}; // buttons that are not the action
inline constexpr Colour attention{"attention", 250, 108, 70};             // prices, offers, tips that ask to be seen
inline constexpr Colour alert{"alert", 251, 99, 99};                      // badges, warnings and failed states

// The pictures' money: coins, medals and price tags.
inline constexpr Colour gold{"gold", 255, 206, 84};                       // coins, medals, the check-in's gold
inline constexpr Colour price{"price", 244, 128, 36};                     // price tags and the balance's coin

// White and black, for what is drawn over a screen or a picture with some opacity
// (`style::black.withOpacity(0.4)` on a screen, `style::white.withAlpha(40)` in a painter).
inline constexpr Colour white{"white", 255, 255, 255};
inline constexpr Colour black{"black", 0, 0, 0};

// Colours that several pictures or screens share (a set of pictures' own colours are in
// PicturePalette.h).
// The blue of the pictures' bands, logos, cards and the login button.
inline constexpr Colour pictureBlue{"pictureBlue", 72, 146, 228};
// The account forms' lines and the back button's rim.
inline constexpr Colour formLine{"formLine", 185, 185, 185};
// Gifts that ask to be seen: the registration's gift, invitations, the check-in's copy.
inline constexpr Colour giftCoral{"giftCoral", 242, 120, 99};
// The rims of light buttons and rings at rest.
inline constexpr Colour lightRim{"lightRim", 190, 190, 190};
// The rims of the share panel's and the pay types' light panels.
inline constexpr Colour panelRim{"panelRim", 214, 214, 214};
// The check-in's cream.
inline constexpr Colour cream{"cream", 255, 243, 193};
// A tab's icon and caption at rest, a failed check-in's calendar band.
inline constexpr Colour atRest{"atRest", 140, 140, 140};
// Light buttons and tips.
inline constexpr Colour lightFill{"lightFill", 250, 250, 250};
// A light button pressed, the recharge list's rules.
inline constexpr Colour lightFillPressed{"lightFillPressed", 222, 222, 222};
// The rim of a light button pressed.
inline constexpr Colour lightRimPressed{"lightRimPressed", 170, 170, 170};
// A key or a strip button pressed.
inline constexpr Colour keyPressed{"keyPressed", 214, 230, 250};
// The tops of pale gradients: the number row, heads.
inline constexpr Colour paleTop{"paleTop", 250, 251, 253};
// The rim of a key or a board button pressed.
inline constexpr Colour keyPressedRim{"keyPressedRim", 160, 190, 230};
// Pale buttons: the contacts' foot buttons, the call's function board.
inline constexpr Colour paleButton{"paleButton", 248, 249, 251};
// A mark not earned, the rules' rim.
inline constexpr Colour notEarned{"notEarned", 180, 180, 180};
// Rules on light tips, a light button's pressed top.
inline constexpr Colour paleRule{"paleRule", 226, 226, 226};
// Dark text on light panels: the share panel's caption and cancel, the invitations.
inline constexpr Colour darkText{"darkText", 54, 54, 54};
// The call records' dates and types, a shade off black.
inline constexpr Colour recordText{"recordText", 1, 1, 1};
// The values of the recharge forms.
inline constexpr Colour fieldValue{"fieldValue", 112, 112, 112};
// The lines of the other-login list.
inline constexpr Colour listRule{"listRule", 178, 178, 178};
// The separators of the More tab's and the help's tables.
inline constexpr Colour tableSeparator{"tableSeparator", 194, 194, 194};
// Behind the offers' and the recharge list's tips.
inline constexpr Colour tipYellow{"tipYellow", 252, 229, 163};

inline constexpr std::array<Colour, 52> colours{accent, accentLight, accentPressed, accentShade, callLight, call,
                                                callPressed, callShade, groupedBackground, cellBackground,
                                                formBackground, barBackground, primaryText, rowTitle, secondaryText,
                                                secondaryTitle, inactive, caption, muted, textOnGold, separator,
                                                divider, cardRim, secondaryButton, attention, alert, gold, price,
                                                white, black, pictureBlue, formLine, giftCoral, lightRim, panelRim,
                                                cream, atRest, lightFill, lightFillPressed, lightRimPressed,
                                                keyPressed, paleTop, keyPressedRim, paleButton, notEarned, paleRule,
                                                darkText, recordText, fieldValue, listRule, tableSeparator,
                                                tipYellow};

// The colour of a layout file's name, if it is one of the style's.
inline std::optional<Colour> colourNamed(QStringView name)
{
    for (const Colour& c : colours)
        if (name == QLatin1StringView(c.name))
            return c;
    return std::nullopt;
}

// Type sizes, in points.
inline constexpr double typeNavigationTitle = 20; // the navigation bar's title
inline constexpr double typeTitle = 17;           // a screen's or a panel's title
inline constexpr double typeRow = 16;             // a table row's title
inline constexpr double typeBody = 15;            // running text, buttons
inline constexpr double typeDetail = 14;          // values beside titles, secondary lines
inline constexpr double typeCaption = 13;         // explanations under a title
inline constexpr double typeSmall = 12;           // footnotes, badges
inline constexpr double typeDigits = 26;          // the digits of a keypad or a code

struct TypeSize {
    const char* name;
    double points;
};
inline constexpr std::array<TypeSize, 8> typeSizes{{{"navigationTitle", typeNavigationTitle},
                                                    {"title", typeTitle},
                                                    {"row", typeRow},
                                                    {"body", typeBody},
                                                    {"detail", typeDetail},
                                                    {"caption", typeCaption},
                                                    {"small", typeSmall},
                                                    {"digits", typeDigits}}};

// The size of a layout file's type name ("title", "body"...), if it is one of the style's.
inline std::optional<double> typeSizeNamed(QStringView name)
{
    for (const TypeSize& t : typeSizes)
        if (name == QLatin1StringView(t.name))
            return t.points;
    return std::nullopt;
}

// Metrics, in points.
inline constexpr double windowWidth = 320;    // the window, and so every screen, is this wide
inline constexpr double windowHeight = 480;   // the window's height
inline constexpr double tallWindowHeight = 568; // the window's height on a tall screen
// A window this high is a tall screen's.
constexpr bool isTallHeight(double height) { return height >= tallWindowHeight; }
// The window's height on a tall screen or not.
constexpr double windowHeightFor(bool tall) { return tall ? tallWindowHeight : windowHeight; }
inline constexpr double statusBarHeight = 20;
inline constexpr double navigationBarHeight = 44;
inline constexpr double tabBarHeight = 49;
inline constexpr double rowHeight = 44;       // a table's row, a list's or a sheet's
inline constexpr double buttonCornerRadius = 6; // the corners of a filled button drawn in code
inline constexpr double rimWidth = 0.5;         // the hairline round a panel, a field, a cell or a button

} // namespace style
