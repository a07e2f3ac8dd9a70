#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/AdCarouselView.h"
#include "app/views/PavoAdView.h"
#include "contact/ContactManager.h"
#include "core/DialExplainObj.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/call/CallInfoNode.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/contacts/ContactBackupViewController.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"
#include "screens/calling/contacts/ContactScreens.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/calling/dialtab/NoticeViewController.h"
#include "screens/common/ScreenLinks.h"

#include <QPointer>

#include <memory>

namespace {

// A carousel that tells a function of its changes (the dial tab's screens take one).
class CallbackCarousel : public AdCarouselView, private AdCarouselViewDelegate {
public:
    CallbackCarousel(const QString& adType, const QRectF& frame, int showType, std::function<void()> changed)
        : AdCarouselView(adType, frame, showType, nullptr), changed_(std::move(changed))
    {
        setDelegate(this);
    }

private:
    void AdCarouselViewDataChanged(AdCarouselView*) override
    {
        if (changed_)
            changed_();
    }
    std::function<void()> changed_;
};

// The contacts tab (tab 1): one instance while the tab bar holds it.
std::weak_ptr<ContactListViewController>& contactsTabInstance()
{
    static std::weak_ptr<ContactListViewController> tab;
    return tab;
}

std::shared_ptr<ui::ViewController> contactsTab()
{
    auto screen = contactsTabInstance().lock();
    if (!screen) {
        screen = std::make_shared<ContactListViewController>();
        contactsTabInstance() = screen;
    }
    return screen;
}

// The contacts tab while the shell shows it; null before.
std::shared_ptr<ContactListViewController> contactsTabShown() { return contactsTabInstance().lock(); }

// Hands a request to the call starter.
void startCall(const CallRequest& request)
{
    auto node = std::make_shared<CallInfoNode>();
    node->setCalleePhone(request.calleePhone);
    node->setCalleeName(request.calleeName);
    node->setCalleeRecordID(request.calleeRecordID);
    node->setCalltype(request.calltype);
    CallWrapper::shareCallWrapper().initiatingCall(node);
}

// A contact's shortcut opened the client: the contacts tab with the contact's detail on it,
// as a tap in the list opens it.
bool showContactOfShortcut(const ContactNodePtr& contact)
{
    const std::shared_ptr<ContactListViewController> list = contactsTabShown();
    ui::NavigationController* nav = list ? list->navigationController() : nullptr;
    if (!nav)
        return false;
    nav->popToRootViewControllerAnimated(false);
    ScreenCatalogue::call(shell::selectTab, 1);
    list->displayContactDetailWithContact(contact, true);
    return true;
}

// A client that a launcher has just started may still be loading the address book: the
// contact is looked for once more when the load is announced, within a few seconds.
class ShortcutAfterLoad {
public:
    static constexpr qint64 kWaitMs = 10000;
    static ShortcutAfterLoad& shared()
    {
        static ShortcutAfterLoad* waiting = new ShortcutAfterLoad;
        return *waiting;
    }
    void wait(int recordId)
    {
        cancel();
        recordId_ = recordId;
        NotificationCenter::defaultCenter().addObserver(this, notificationNames::allContactDataChanged,
                                                        [this](const Notification&) {
                                                            Scheduler::shared().runOnMain([this] { loaded(); });
                                                        });
        timer_ = Scheduler::shared().after(kWaitMs, [this] {
            timer_ = 0;
            cancel();
        });
    }

private:
    void loaded()
    {
        const int id = recordId_;
        cancel();
        if (id < 0)
            return;
        if (const ContactNodePtr contact = ContactManager::shareInstance().getOneContactByID(id))
            showContactOfShortcut(contact);
    }
    void cancel()
    {
        NotificationCenter::defaultCenter().removeObserver(this);
        if (timer_)
            Scheduler::shared().cancel(timer_);
        timer_ = 0;
        recordId_ = -1;
    }
    int recordId_ = -1;
    TimerId timer_ = 0;
};

bool openContactShortcut(int recordId)
{
    ContactManager& contacts = ContactManager::shareInstance();
    if (const ContactNodePtr contact = contacts.getOneContactByID(recordId))
        return showContactOfShortcut(contact);
    if (contacts.allContactDict().isEmpty() || contacts.loadContactFlag() || contacts.isDataChanged()) {
        ShortcutAfterLoad::shared().wait(recordId);
        return true;
    }
    return false;
}


} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), what it offers the
// shell and the other groups, and the keys of its own features (CallingLinkKeys.h).
void registerCallingScreens()
{
    // The dial tab (tab 0), one for the process. The dial screen takes the horizontal place
    // of the shell's plate rectangle and lays the plate at the bottom of its own area (the
    // rectangle's height is measured for a handset's screen, not this window).
    ScreenCatalogue::add<DialViewController>(
        {.linkedAs = shellScreens::dialTab,
         .factory = [] { return std::shared_ptr<ui::ViewController>(DialViewController::sharedPointer()); }});
    ScreenCatalogue::offer(shellLinks::placeDialPlate,
                           [](const QRectF& rect) { DialViewController::shareInstance().setDialPlateRect(rect); });
    // A new system message was stored: the dial tab shows it.
    ScreenCatalogue::offer(shellLinks::showSystemMessage,
                           [] { DialViewController::shareInstance().displaySystemMessageAlert(); });
    // The dial tab's notice list: opened from a notice card with the pop-up's notices, or by
    // its page code with the stored ones.
    ScreenCatalogue::add<NoticeViewController>({.pageCodes = {539}, .factory = [] {
                                                    auto list = std::make_shared<NoticeViewController>();
                                                    list->setNoticeDataList(DialExplainObj::assistantNotices());
                                                    return std::shared_ptr<ui::ViewController>(list);
                                                }});
    // The call screen, shown over everything by the call starter.
    ScreenCatalogue::add<CallViewController>({.presentation = ScreenPresentation::Present});
    // The contacts tab (tab 1).
    ScreenCatalogue::add<ContactListViewController>({.linkedAs = shellScreens::contactsTab, .factory = contactsTab});
    // A contact's detail (from the contacts tab, the dial tab's results and the call log).
    ScreenCatalogue::add<ContactDetailViewController>();
    // The contact backup to the platform's server (from the contacts tab).
    ScreenCatalogue::add<ContactBackupViewController>();
    // The contact detail and chooser the dial tab opens.
    registerContactScreens();
    // The call screen's contacts button: the address book to browse during the call.
    ScreenCatalogue::offer(callingLinks::contactChooserDuringCall, [](std::function<void()> reportBack) {
        return ScreenCatalogue::call(callingLinks::contactChooser, ContactListViewController::BrowseDuringCall,
                                     [reportBack](ui::ViewController*, const QList<ContactNodePtr>&, bool) {
                                         if (reportBack)
                                             reportBack();
                                     });
    });

    // After a call, a login or a logout the dial pad forgets the number typed.
    ScreenCatalogue::offer(shellLinks::clearDialInput, [] { DialViewController::shareInstance().clearInputInfo(); });

    // The call starter, for the group's own screens and, with the number, the name to show and
    // the address-book record id, for the other groups (the customer-service calls of the More
    // tab and the about page); the starter fixes the call type from the dial mode.
    ScreenCatalogue::offer(callingLinks::startCall, startCall);
    ScreenCatalogue::offer(links::startCall, [](const QString& phone, const QString& name, int recordId) {
        ScreenCatalogue::call(callingLinks::startCall, {phone, name, recordId, CallInfoNode::DirectCall});
    });

    // A contact's shortcut (the desktop's launcher) opened the client on the contact.
    ScreenCatalogue::offer(shellLinks::openContactShortcut, openContactShortcut);
    // A call screen is shown, a call-back's included: the shell's pushes wait for its end.
    ScreenCatalogue::offer(shellLinks::callScreenShown, [] { return CallWrapper::shareCallWrapper().isCalling(); });
    // Logout ends a call in progress as the hang-up button does: its record is written and
    // the call screen closes.
    ScreenCatalogue::offer(shellLinks::endCallInProgress, [] {
        if (auto screen = CallWrapper::shareCallWrapper().callViewController())
            if (!screen->isClosed())
                screen->clickHangupBtn();
    });
    // The ad views of the dial pad, the call log and the contacts tab.
    ScreenCatalogue::offer(callingLinks::adStrip,
                           [](const QRectF& frame, const QString& adType) -> QWidget* { return new PavoAdView(frame, adType); });
    ScreenCatalogue::offer(callingLinks::adCarousel, [](const QString& adType, const QRectF& frame, int showType,
                                                        std::function<void()> changed) {
        auto* carousel = new CallbackCarousel(adType, frame, showType, std::move(changed));
        QPointer<AdCarouselView> guard(carousel);
        return callingLinks::AdCarousel{carousel, [guard] { return guard && guard->isCanShowAd(); }};
    });
}
