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

// The calling group's own keys: what its features (the dial tab, the call log, the contact
// screens, the call screen) ask of each other and of the ad views, without including each
// other. registerCallingScreens offers them all; a test offers its own (a recording call
// starter, say). An asker does without a key offered empty, and logs what it could not open.
namespace callingLinks {

// The call starter (`CallWrapper::initiatingCall`).
inline const LinkKey<void(const CallRequest& request)> startCall{"callingStartCall"};
// The contact detail screen, filled from the request.
inline const LinkKey<std::shared_ptr<ui::ViewController>(const ContactDetailRequest& request)> contactDetail{
    "contactDetail"};
// The contact chooser of a list type (2: choose one contact to add a number to); it answers the
// chooser, the chosen contacts and whether the subscriber went back.
using ChooserAnswer = std::function<void(ui::ViewController* chooser, const QList<ContactNodePtr>& chosen, bool isBack)>;
inline const LinkKey<std::shared_ptr<ui::ViewController>(int listType, ChooserAnswer answer)> contactChooser{
    "contactChooser"};
// The contact list in its chooser mode, for the call screen's contacts button; `reportBack` is
// what the chooser calls when the subscriber chose or went back.
inline const LinkKey<std::shared_ptr<ui::ViewController>(std::function<void()> reportBack)> contactChooserDuringCall{
    "contactChooserDuringCall"};

// The table-style ad strip of an ad slot (`PavoAdView`); the caller owns the view.
inline const LinkKey<QWidget*(const QRectF& frame, const QString& adType)> adStrip{"adStrip"};
// The paging ad carousel of an ad slot (`AdCarouselView`): its view (owned by the caller),
// whether it can show ads now, and `changed` called whenever it refilled itself.
struct AdCarousel {
    QWidget* view = nullptr;
    std::function<bool()> isCanShowAd;
};
inline const LinkKey<AdCarousel(const QString& adType, const QRectF& frame, int showType, std::function<void()> changed)>
    adCarousel{"adCarousel"};

} // namespace callingLinks
