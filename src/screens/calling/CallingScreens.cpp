#include "app/navigation/CustomNavigationController.h"
#include "app/shell/SignInSession.h"
#include "app/shell/PageRouter.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/AdCarouselView.h"
#include "app/views/PavoAdView.h"
#include "contact/ContactManager.h"
#include "core/DialExplainObj.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "screens/calling/CallingLinks.h"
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

// A contact's shortcut opened the client: the contacts tab with the contact's detail on it,
// as a tap in the list opens it.
bool showContactOfShortcut(const ContactNodePtr& contact)
{
    PageRouter* d = PageRouter::shared();
    auto* list = d ? dynamic_cast<ContactListViewController*>(d->tabScreen(1).get()) : nullptr;
    if (!list || !d->tabBarNavigation())
        return false;
    d->tabBarNavigation()->popToRootViewControllerAnimated(false);
    d->selectTab(1);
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
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("allContactDataChanged"),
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

// The contacts tab (tab 1): one instance while the tab bar holds it.
std::shared_ptr<ui::ViewController> contactsTab()
{
    static std::weak_ptr<ContactListViewController> tab;
    auto screen = tab.lock();
    if (!screen) {
        screen = std::make_shared<ContactListViewController>();
        tab = screen;
    }
    return screen;
}

} // namespace

// The screens of this group in the screen catalogue (see ScreenCatalogue.h), and the links
// of the dial tab and the call screen to the shell and the other groups.
void registerCallingScreens()
{
    // The dial tab (tab 0), one for the process. The dial screen places its plate at the
    // bottom of its own area (the shell's plate rectangle is measured for a handset's screen,
    // not this window), so it takes none of the shell's dial hooks.
    ScreenCatalogue::add<DialViewController>(
        {.linkedAs = shellScreens::dialTab,
         .factory = [] { return std::shared_ptr<ui::ViewController>(DialViewController::sharedPointer()); }});
    // The dial tab's notice list: opened from a notice card with the pop-up's notices, or by
    // its page code with the stored ones.
    ScreenCatalogue::add<NoticeViewController>({.pageCodes = {539}, .factory = [] {
                                                    auto list = std::make_shared<NoticeViewController>();
                                                    list->setNoticeDataList(DialExplainObj::assistantNotices());
                                                    return std::shared_ptr<ui::ViewController>(list);
                                                }});
    // The call screen, shown over everything by the call starter.
    ScreenCatalogue::add<CallViewController>(
        {.presentation = ScreenPresentation::Present, .customViews = CallViewController::customViews()});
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
        const auto& make = CallingLinks::shared().makeContactChooser;
        if (!make)
            return std::shared_ptr<ui::ViewController>();
        return make(ContactListViewController::BrowseDuringCall,
                    [reportBack](ui::ViewController*, const QList<ContactNodePtr>&, bool) {
                        if (reportBack)
                            reportBack();
                    });
    });

    // After a call the dial pad forgets the number it dialled.
    ScreenCatalogue::offer(callingLinks::clearDialInput, [] { DialViewController::shareInstance().clearInputInfo(); });

    // The call starter for the other groups (the customer-service calls of the More tab and
    // the about page): the number, the name to show and the address-book record id; the
    // starter fixes the call type from the dial mode.
    ScreenCatalogue::offer(links::startCall, [](const QString& phone, const QString& name, int recordId) {
        CallingLinks::startCall({phone, name, recordId, CallInfoNode::DirectCall});
    });

    CallingLinks& calling = CallingLinks::shared();
    calling.userIsLogined = [] {
        const SignInSession* session = SignInSession::shared();
        return session && session->userIsLogined();
    };
    calling.handleCommonJumpProtocol = [](const QString& target) {
        if (PageRouter* d = PageRouter::shared())
            d->handleCommonJumpProtocol(target);
    };
    calling.localPageJumpWithUrl = [](const QString& url, int jumpType, const QString& title) {
        if (PageRouter* d = PageRouter::shared())
            d->localPageJumpWithUrl(url, jumpType, title);
    };
    // Screens of other groups, once they are built.
    calling.makeQueryBalance = ScreenCatalogue::screenLink(links::balance);
    calling.makeDialSettings = ScreenCatalogue::screenLink(links::dialSettings);
    ScreenCatalogue::link(links::isSecretPwdScreen, calling.isSecretPwdScreen);
    // A contact's shortcut (the desktop's launcher) opened the client on the contact.
    ScreenCatalogue::offer(shellLinks::openContactShortcut, openContactShortcut);
    // A call screen is shown, a call-back's included: the shell's pushes wait for its end.
    ScreenCatalogue::offer(shellLinks::callScreenShown, [] { return CallWrapper::shareCallWrapper().isCalling(); });
    // Logout ends a call in progress as the hang-up button does: its record is written and
    // the call screen closes.
    ScreenCatalogue::offer(links::endCallInProgress, [] {
        if (auto screen = CallWrapper::shareCallWrapper().callViewController())
            if (!screen->isClosed())
                screen->clickHangupBtn();
    });
    // The ad views of the dial pad, the call log and the contacts tab.
    calling.makeAdStrip = [](const QRectF& frame, const QString& adType) -> QWidget* {
        return new PavoAdView(frame, adType);
    };
    calling.makeAdCarousel = [](const QString& adType, const QRectF& frame, int showType, std::function<void()> changed) {
        auto* carousel = new CallbackCarousel(adType, frame, showType, std::move(changed));
        QPointer<AdCarouselView> guard(carousel);
        return CallingLinks::AdCarousel{carousel, [guard] { return guard && guard->isCanShowAd(); }};
    };
}
