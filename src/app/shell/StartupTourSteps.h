#pragma once
// The start-up steps of the tour of the real client: the client launched on the demo operator
// (its window at 320 x 480 with its four tabs), the first-run pages over the window swiped
// through with a finger, one step and picture per page, until swiping past the last removes
// them; and, after the login, each of the four tabs tapped in the drawn tab bar.
#include "tools/pavo-tour/steps/StepTable.h"

#include "app/navigation/PavoTabBarController.h"
#include "app/shell/PageControlViewController.h"
#include "app/shell/PageScrollView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

#include <QPointer>
#include <QString>

#include <cmath>
#include <functional>

namespace startup_tour {

struct LaunchState {
    // Starts the client (the tour's main knows how); says why when it cannot.
    const std::function<bool(QString* why)>& launch;
    QPointer<PageScrollView> pages;  // the first-run pages, while they are up
    int count = 0;                   // how many there were
};

template <typename Tour>
bool launched(Tour& tour, LaunchState& s, QString* why)
{
    if (!s.launch(why))
        return false;
    tour.finishAnimations();
    ui::Window& w = tour.window();
    if (!tour.waitUntil([&] { return w.isVisible(); }, 5000)) {
        *why = QStringLiteral("the window is not shown");
        return false;
    }
    if (w.size() != QSizeF(style::windowWidth, style::windowHeight).toSize()) {
        *why = QStringLiteral("the window is %1 x %2").arg(w.width()).arg(w.height());
        return false;
    }
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs || tabs->viewControllers().size() != 4 || tabs->tabBarButtons().size() != 4) {
        *why = QStringLiteral("no tab bar of four tabs");
        return false;
    }
    *why = QStringLiteral("window 320 x 480, four tabs");
    return true;
}

template <typename Tour>
bool firstPageShown(Tour& tour, LaunchState& s, QString* why)
{
    PageScrollView* found = nullptr;
    // By its C++ type: the view has no meta-object of its own, so findChild cannot tell it.
    for (QWidget* w : tour.window().template findChildren<QWidget*>())
        if ((found = dynamic_cast<PageScrollView*>(w)))
            break;
    s.pages = found;
    s.count = found ? int(found->getPages().size()) : 0;
    if (!s.pages || s.count == 0 || s.pages->getCurrentPage() != 0) {
        *why = QStringLiteral("no first-run pages over the window");
        return false;
    }
    *why = QStringLiteral("page 1 of %1").arg(s.count);
    return true;
}

// A finger swipes right to left across the page on show: the next page (`page`, from 2), or,
// past the last one, the pages gone.
template <typename Tour>
bool swipedTo(Tour& tour, LaunchState& s, int page, QString* why)
{
    const bool last = page == s.count + 1;
    tour.swipe(QPointF(280, 240), QPointF(30, 240));
    // The page settles on the client's own timers.
    tour.waitUntil(
        [&] {
            if (!s.pages)
                return true;
            const double x = s.pages->scrollView()->contentOffset().x();
            const double w = s.pages->pageRegion().width();
            return w > 0 && std::fmod(x, w) == 0;
        },
        2000);
    tour.finishAnimations();
    if (last) {
        if (s.pages) {
            *why = QStringLiteral("the pages are still up at page %1").arg(s.pages->getCurrentPage() + 1);
            return false;
        }
        *why = QStringLiteral("swiping past the last page removed them");
        return true;
    }
    if (!s.pages || s.pages->getCurrentPage() != page - 1) {
        *why = s.pages ? QStringLiteral("at page %1").arg(s.pages->getCurrentPage() + 1) : QStringLiteral("the pages went early");
        return false;
    }
    *why = QStringLiteral("page %1 of %2").arg(page).arg(s.count);
    return true;
}

struct TabBarState {};

// The tab `index` tapped in the tab bar: selected, its screen shown.
template <typename Tour, int index>
bool tabShown(Tour& tour, TabBarState&, QString* why)
{
    PavoTabBarController* tabs = tour.tabs();
    if (!tabs || index >= tabs->tabBarButtons().size()) {
        *why = QStringLiteral("no tab button %1").arg(index);
        return false;
    }
    tour.tap(tabs->tabBarButtons().at(index));
    tour.finishAnimations();
    if (tabs->currentSelectedIndex() != index || tabs->selectedIndex() != index) {
        *why = QStringLiteral("tab %1 is selected").arg(tabs->selectedIndex());
        return false;
    }
    ui::ViewController* screen = tabs->selectedViewController();
    if (!screen || !screen->isViewLoaded() || !screen->view()->isVisible()) {
        *why = QStringLiteral("the tab's screen is not shown");
        return false;
    }
    return true;
}

} // namespace startup_tour

// `launch` starts the client (the tour's main knows how); it says why when it cannot. False
// when a step failed: the launch's failure leaves nothing further to see.
template <typename Tour>
bool launchTourSteps(Tour& tour, const std::function<bool(QString* why)>& launch)
{
    using namespace startup_tour;
    static constexpr TourStep<Tour, LaunchState> steps[] = {
        {"launch", &launched<Tour>, OnFailure::StopsGroup},
        {"first-run-page-1", &firstPageShown<Tour>},
    };
    LaunchState state{launch, nullptr, 0};
    bool ok = runTourSteps(tour, state, steps);
    // One step (and picture) per page after the first, as many as there were (in a list of the
    // steps, as many as the package configures).
    const bool listing = listsOnly(tour);
    const int count = listing ? PageControlViewController::configuredPageCount() : state.count;
    for (int page = 2; (state.pages || listing) && page <= count + 1; ++page) {
        const QString name = page == count + 1 ? QStringLiteral("first-run-pages-gone")
                                               : QStringLiteral("first-run-page-%1").arg(page);
        ok &= tour.step(name, [&](QString* why) { return swipedTo(tour, state, page, why); });
    }
    return ok;
}

// After the launch (and the login, where the login screen lies over the tab bar): the dial
// tab last, where the steps after it begin.
template <typename Tour>
bool tabBarTourSteps(Tour& tour)
{
    using namespace startup_tour;
    static constexpr TourStep<Tour, TabBarState> steps[] = {
        {"tab-contacts", &tabShown<Tour, 1>},
        {"tab-recharge", &tabShown<Tour, 2>},
        {"tab-more", &tabShown<Tour, 3>},
        {"tab-dial", &tabShown<Tour, 0>},
    };
    TabBarState state;
    return runTourSteps(tour, state, steps);
}
