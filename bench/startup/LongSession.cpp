// The long session of startup_call_driver: the tour's own steps for the tabs, the balance's
// pages, the message centre and the store (their templates, run here without pictures), and
// steps of its own for the call, the other web pages and the settings.
#include "core/SettingKeys.h"
#include "LongSession.h"

#include "TourDriver.h"

#include "app/shell/StartupTourSteps.h"
#include "screens/more/tab/MoreTourSteps.h"
#include "screens/promotions/messages/MessagesTourSteps.h"
#include "screens/recharge/balance/BalanceTourSteps.h"
#include "screens/recharge/store/StoreTourSteps.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/views/WebsiteViewController.h"
#include "core/PublicFunction.h"
#include "platform/Clock.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/more/about/AboutUSViewController.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "screens/more/setup/SetupFlow.h"
#include "screens/more/setup/SetupViewController.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QUrl>

#include <exception>

namespace {

using tour_screens::fail;
using tour_screens::topAlert;
using tour_screens::topScreen;

// The tour's driver (XTest input on X), its steps told in one line each and no pictures.
class SessionDriver : public TourDriver {
public:
    SessionDriver(std::FILE* out, int round)
        : TourDriver(
              Client{[] {
                         PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
                         return d ? d->window() : nullptr;
                     },
                     [] {
                         PavoClientDelegate* d = PavoClientDelegate::sharePavoClientDelegate();
                         return d ? d->pavoTabBarController().get() : nullptr;
                     }},
              QDir::tempPath(), out),
          out_(out),
          round_(round)
    {
    }

    using TourDriver::step;

    bool step(const QString& name, bool ok, const QString& outcome) override
    {
        ++outcome_.steps;
        outcome_.failed += ok ? 0 : 1;
        // The balance's three pages are the client's web view.
        if (ok && (name == QLatin1String("balance-tariff") || name == QLatin1String("balance-call-costs") ||
                   name == QLatin1String("balance-account-details")))
            ++outcome_.webPages;
        std::fprintf(out_, "session %d step %s: %s%s\n", round_, qPrintable(name), ok ? "ok" : "FAILED",
                     outcome.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(outcome)));
        std::fflush(out_);
        return ok;
    }

    // The client's event loop deletes what its views hand to deleteLater once the turn that
    // did it is over; a driver turning the loop from outside any loop must ask for it, or
    // every view let go by its own code (an animation finished here) would stay.
    void settle()
    {
        TourDriver::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void finishAnimations()
    {
        TourDriver::finishAnimations();
        settle();
    }
    bool waitUntil(const std::function<bool()>& done, int realMs)
    {
        const bool held = TourDriver::waitUntil(done, realMs);
        settle();
        return held;
    }
    void wait(int ms)
    {
        TourDriver::wait(ms);
        settle();
    }

    LongSessionOutcome& outcome() { return outcome_; }

private:
    std::FILE* out_;
    int round_;
    LongSessionOutcome outcome_;
};

// Back to the tabs as a person does: alerts answered, then the desktop's back key.
void backToTabs(SessionDriver& tour)
{
    for (int i = 0; i < 3 && topAlert(); ++i) {
        if (ui::Button* b = topAlert()->buttonAtIndex(0))
            tour.tap(b);
        tour.finishAnimations();
    }
    tour_screens::backToFirstScreen(tour, 8);
}

// The dial tab with its plate up.
bool dialPlateUp(SessionDriver& tour)
{
    PavoTabBarController* tabs = tour.tabs();
    DialViewController& dial = DialViewController::shareInstance();
    for (int i = 0; i < 2 && tabs && (tabs->currentSelectedIndex() != 0 || !dial.isDialPlateShown()); ++i) {
        tour.tap(tour_screens::tabButton(tabs, 0));
        tour.finishAnimations();
    }
    return tabs && tabs->currentSelectedIndex() == 0 && dial.isDialPlateShown() && dial.myDialPlateView();
}

// A web page on top of the stack read for a while and left by its back button.
bool readWebPage(SessionDriver& tour, const QString& what, QString* why)
{
    auto* web = topScreen<WebsiteViewController>();
    if (!web)
        return fail(why, what + QStringLiteral(": no web page"));
    const bool loaded = tour.waitUntil([&] { return !web->loadingIndicator(); }, 15000);
    tour.finishAnimations();
    tour.wait(2000);
    *why = what + QStringLiteral(" on ") + QUrl(web->url()).host() + (loaded ? QString() : QStringLiteral(" (not loaded)"));
    balance_tour::leaveWebPage(tour, web);
    tour.waitUntil([&] { return topScreen<WebsiteViewController>() != web; }, 5000);
    tour.finishAnimations();
    if (!loaded || topScreen<WebsiteViewController>() == web)
        return false;
    ++tour.outcome().webPages;
    return true;
}

void placeCall(SessionDriver& tour, const QString& number)
{
    tour.step(QStringLiteral("call"), [&](QString* why) {
        backToTabs(tour);
        if (!dialPlateUp(tour))
            return fail(why, QStringLiteral("the dial plate is not up"));
        settings::dialModeType.setValue(1);
        settings::directCallDate.setValue(Clock::shared().now().toString("yyyy-MM-dd"));
        tour.type(number);
        tour.key(Qt::Key_Return);
        std::shared_ptr<CallViewController> call;
        if (!tour.waitUntil([&] { return (call = CallWrapper::shareCallWrapper().callViewController()) != nullptr; }, 5000))
            return fail(why, QStringLiteral("no call screen"));
        if (!tour.waitUntil([&] { return call->callStateLbl()->text() == QStringLiteral("通话中"); }, 20000))
            return fail(why, QStringLiteral("the call did not connect"));
        tour.wait(5000);
        tour.tap(call->smallHangUpBtn());
        if (!tour.waitUntil([&] { return call->isClosed(); }, 5000))
            return fail(why, QStringLiteral("the call did not end"));
        call.reset();
        tour.wait(2000);
        tour.finishAnimations();
        *why = QStringLiteral("connected, held 5 s, hung up");
        return true;
    });
}

// The web pages besides the balance's and the settings' website: the help by its row, then
// the pages of links as the desktop hands them over, until `pages` are read.
void readWebPages(SessionDriver& tour, int pages)
{
    tour.step(QStringLiteral("web-help"), [&](QString* why) {
        backToTabs(tour);
        MoreViewController* more = more_tour::moreTab(tour.tabs());
        if (!more)
            return fail(why, QStringLiteral("no More tab"));
        tour.tap(tour_screens::tabButton(tour.tabs(), 3));
        tour.finishAnimations();
        if (!more_tour::tapRow(tour, more->menu(), MoreMenuFlow::kHelpRow, QStringLiteral("help"), QStringLiteral("the More tab"), why))
            return false;
        return readWebPage(tour, QStringLiteral("the help"), why);
    });
    for (int code : {536, 528, 512, 505, 524, 513}) {
        if (tour.outcome().webPages >= pages)
            break;
        tour.step(QStringLiteral("web-link-%1").arg(code), [&](QString* why) {
            backToTabs(tour);
            tour_screens::openLink(code);
            tour.finishAnimations();
            return readWebPage(tour, QStringLiteral("page %1").arg(code), why);
        });
    }
}

void visitSettings(SessionDriver& tour)
{
    tour.step(QStringLiteral("settings-dial"), [&](QString* why) {
        backToTabs(tour);
        if (!dialPlateUp(tour))
            return fail(why, QStringLiteral("the dial plate is not up"));
        tour.tap(DialViewController::shareInstance().myDialPlateView()->keyWithCode(DialPlateView::kAssistantKey));
        tour.finishAnimations();
        auto* page = topScreen<DialSetViewController>();
        if (!page || !page->cellOf(DialSetFlow::Row::CallType))
            return fail(why, QStringLiteral("the assistant key opened no dial settings"));
        tour.tap(page->cellOf(DialSetFlow::Row::CallType));
        tour.finishAnimations();
        auto* modes = topScreen<DialModeTypeViewController>();
        if (!modes || !modes->tableView())
            return fail(why, QStringLiteral("the dial mode row opened nothing"));
        // The direct mode, which the session's call uses.
        tour.tap(modes->tableView()->cellForRowAtIndexPath({1, 0}));
        tour.finishAnimations();
        *why = QStringLiteral("the dial mode %1").arg(settings::dialModeType.value());
        backToTabs(tour);
        return true;
    });
    tour.step(QStringLiteral("settings-page"), [&](QString* why) {
        backToTabs(tour);
        tour.tap(tour_screens::tabButton(tour.tabs(), 3));
        tour.finishAnimations();
        SetupViewController* page = more_tour::openSettings(tour, why);
        if (!page)
            return false;
        if (!more_tour::tapRow(tour, page->menu(), SetupFlow::kAboutRow, QStringLiteral("about"), QStringLiteral("settings"), why))
            return false;
        if (!topScreen<AboutUSViewController>())
            return fail(why, QStringLiteral("the about row opened nothing"));
        tour.wait(1000);
        tour.key(Qt::Key_Escape);
        tour.finishAnimations();
        if (topScreen<SetupViewController>() != page)
            return fail(why, QStringLiteral("not back on the settings"));
        if (!more_tour::tapRow(tour, page->menu(), SetupFlow::kWebsiteRow, QStringLiteral("website"), QStringLiteral("settings"), why))
            return false;
        return readWebPage(tour, QStringLiteral("the website"), why);
    });
}

} // namespace

LongSessionOutcome runLongSession(const LongSessionOptions& options, int round)
{
    SessionDriver tour(options.out, round);
    backToTabs(tour);
    tabBarTourSteps(tour);
    if (options.call)
        placeCall(tour, options.account);
    backToTabs(tour);
    balanceTourSteps(tour, QString());
    readWebPages(tour, 9);
    backToTabs(tour);
    messagesTourSteps(tour);
    backToTabs(tour);
    storeTourSteps(tour);
    backToTabs(tour);
    visitSettings(tour);
    backToTabs(tour);
    dialPlateUp(tour);
    tour.wait(10000);
    return tour.outcome();
}
