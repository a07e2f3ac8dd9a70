#pragma once

#include <QString>

namespace ui {
class Button;
class Image;
}

// Small functions shared by several subsystems, computed from the settings store and the
// packaged operator configuration at each call; no state of their own.
class PavoCommonFun {
public:
    PavoCommonFun() = delete;

    // The operator configuration's section and key of the account pages' password key.
    static constexpr const char* kWebPageSecuritySection = "ios_webpage_security";
    static constexpr const char* kWebPagePasswordKey = "ios_webpage_password_key";

    // "kCustomerPhone" when not empty, else the packaged "kCustomerServicePhone".
    static QString getCustomerPhone();
    // "kCustomerQQ" when not empty, else "kCustomerServiceQQ".
    static QString getCustomerQQ();
    // "kCustomerTime" when not empty, else "9:00-18:30".
    static QString getCustomerTime();
    // The server's default dial mode "kDefaultDialMode"; -1 when none (or not a number) is stored.
    static int getDefaultDialMode();
    // The stored password "xvpsw", RC4-enciphered under the account pages' key, as lower-case
    // hex; "" when no password (or no key) is there.
    static QString getRc4Pwd();
    // The account pages: the server's template with its "%@" placeholders filled in order
    // with the account id and getRc4Pwd(); "" without a template.
    static QString getVipUrl();
    static QString getAccountDetailUrl();
    static QString getCallLogUrl();
    // The operator's website: the address its platform names, else the packaged one.
    static QString getWebSiteUrl();
    // The first IPv4 address of a host name through the system resolver, dotted; null when
    // the name does not resolve.
    static QString getIPWithHostName(const QString& hostName);

    // A new bar button: with a normal image, as large as half the image, the images as its
    // normal and highlighted backgrounds; without, (0, 10) by 60 x 20. White title,
    // RGB (5, 55, 34) when highlighted, centred, "STHeitiSC-Light" 15. Built with the views
    // (library pavo_core_views); the caller owns the button.
    static ui::Button* createCustomButtonText(const QString& title, const ui::Image& normalImage,
                                              const ui::Image& highlightedImage);
};
