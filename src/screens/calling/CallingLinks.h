#pragma once

#include "app/shell/ScreenCatalogue.h"
#include "contact/ContactNode.h"
#include "contact/RecordMegerNode.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
namespace ui {
class ViewController;
}

// A call request as the dial tab hands it to the call starter: the number, the name to show
// (null when none), the address-book record id (-1 none given, -999 no contact) and the call
// type (1; the starter replaces it by the dial mode).
struct CallRequest {
    QString calleePhone;
    QString calleeName;
    int calleeRecordID = -1;
    int calltype = 1;
};

// The contact detail screen as the dial tab opens it.
struct ContactDetailRequest {
    ContactNodePtr contact;             // may be null (a number of no contact)
    RecordMegerNodePtr callMegerRecord; // the call-log row, or null
    int detailType = 0;                 // 1 a contact's calls, 2 a number's calls, 0 not set
    bool isFromDial = false;
};

// The screens and services that the dial tab opens or asks: the contact screens, the
// settings and balance screens, the application delegate's page router, and the ad views.
// registerCallingScreens fills them at start-up, those of other groups through the screen
// catalogue's links; an entry left empty means the thing is not in this build, and the dial
// tab then does without it (and logs what it could not open).
struct CallingLinks {
    static CallingLinks& shared();

    // Hands a request to the call starter (`CallWrapper::initiatingCall`), or to the
    // `initiatingCall` entry when one is set (a tool or a test that records the calls).
    static void startCall(const CallRequest& request);
    std::function<void(const CallRequest&)> initiatingCall;

    // The contact detail screen, filled from the request.
    std::function<std::shared_ptr<ui::ViewController>(const ContactDetailRequest&)> makeContactDetail;
    // The contact chooser of a list type (2: choose one contact to add a number to); it
    // answers the chooser, the chosen contacts and whether the subscriber went back.
    using ChooserAnswer = std::function<void(ui::ViewController* chooser, const QList<ContactNodePtr>& chosen, bool isBack)>;
    std::function<std::shared_ptr<ui::ViewController>(int listType, ChooserAnswer answer)> makeContactChooser;
    // The dial settings screen and the balance screen.
    std::function<std::shared_ptr<ui::ViewController>()> makeDialSettings;
    std::function<std::shared_ptr<ui::ViewController>()> makeQueryBalance;
    // Whether a screen is the privacy-password screen (the message pop-up may show over it).
    std::function<bool(const ui::ViewController*)> isSecretPwdScreen;

    // The application delegate: whether the subscriber is logged in, and the page router.
    std::function<bool()> userIsLogined;
    std::function<void(const QString& target)> handleCommonJumpProtocol;
    std::function<void(const QString& url, int jumpType, const QString& title)> localPageJumpWithUrl;

    // The table-style ad strip of an ad slot (`PavoAdView`); the caller owns the view.
    std::function<QWidget*(const QRectF& frame, const QString& adType)> makeAdStrip;
    // The paging ad carousel of an ad slot (`AdCarouselView`): its view (owned by the caller),
    // whether it can show ads now, and `changed` called whenever it refilled itself.
    struct AdCarousel {
        QWidget* view = nullptr;
        std::function<bool()> isCanShowAd;
    };
    std::function<AdCarousel(const QString& adType, const QRectF& frame, int showType, std::function<void()> changed)>
        makeAdCarousel;
};

// What the call screen asks of the dial tab and the contact screens of its own group, offered
// by registerCallingScreens (a test offers its own); the call screen does without an empty one.
namespace callingLinks {
// The contact list in its chooser mode, for the call screen's contacts button; `reportBack` is
// what the chooser calls when the subscriber chose or went back.
inline const LinkKey<std::shared_ptr<ui::ViewController>(std::function<void()> reportBack)> contactChooserDuringCall{
    "contactChooserDuringCall"};
// Clears the dial pad's input after a call.
inline const LinkKey<void()> clearDialInput{"clearDialInput"};
} // namespace callingLinks
