// The start-up steps of the tour of the real client:
//
//   1. "launch":          the client launched on the demo operator: its window is up at
//                         320 x 480 with its four tabs under the root navigation stack;
//   2. "first-run-page-N", "first-run-pages-gone": the introduction pages over the
//                         window, swiped through one by one with a finger until swiping
//                         past the last removes them;
//   3. "tab-*":           each of the four tabs tapped in the drawn tab bar, then back to
//                         the dial tab.
//
// `launch` starts the client (the tour's main knows how); it says why when it cannot.
#include "app/shell/PageControlViewController.h"
#include "app/shell/PageScrollView.h"
#include "app/navigation/PavoTabBarController.h"
#include "ui/Window.h"

#include <QString>

#include <cmath>
#include <functional>

template <typename TourDriver>
bool launchTourSteps(TourDriver& tour, const std::function<bool(QString* why)>& launch)
{
    bool ok = tour.step(QStringLiteral("launch"), [&](QString* why) {
        if (!launch(why))
            return false;
        tour.finishAnimations();
        ui::Window& w = tour.window();
        if (!tour.waitUntil([&] { return w.isVisible(); }, 5000)) {
            *why = QStringLiteral("the window is not shown");
            return false;
        }
        if (w.size() != QSize(320, 480)) {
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
    });
    if (!ok)
        return false;  // nothing further can be seen

    // The first-run pages, one step (and picture) per page: a finger swipes right to left
    // across each, and past the last one the pages go.
    PageScrollView* found = nullptr;
    // By its C++ type: the view has no meta-object of its own, so findChild cannot tell it.
    for (QWidget* w : tour.window().template findChildren<QWidget*>())
        if ((found = dynamic_cast<PageScrollView*>(w)))
            break;
    QPointer<PageScrollView> pages(found);
    const int count = found ? int(found->getPages().size()) : 0;
    ok &= tour.step(QStringLiteral("first-run-page-1"), [&](QString* why) {
        if (!pages || count == 0 || pages->getCurrentPage() != 0) {
            *why = QStringLiteral("no first-run pages over the window");
            return false;
        }
        *why = QStringLiteral("page 1 of %1").arg(count);
        return true;
    });
    for (int page = 2; pages && page <= count + 1; ++page) {
        const bool last = page == count + 1;
        ok &= tour.step(last ? QStringLiteral("first-run-pages-gone") : QStringLiteral("first-run-page-%1").arg(page),
                        [&](QString* why) {
                            tour.swipe(QPointF(280, 240), QPointF(30, 240));
                            // The page settles on the client's own timers.
                            tour.waitUntil(
                                [&] {
                                    if (!pages)
                                        return true;
                                    const double x = pages->scrollView()->contentOffset().x();
                                    const double w = pages->pageRegion().width();
                                    return w > 0 && std::fmod(x, w) == 0;
                                },
                                2000);
                            tour.finishAnimations();
                            if (last) {
                                if (pages) {
                                    *why = QStringLiteral("the pages are still up at page %1")
                                               .arg(pages->getCurrentPage() + 1);
                                    return false;
                                }
                                *why = QStringLiteral("swiping past the last page removed them");
                                return true;
                            }
                            if (!pages || pages->getCurrentPage() != page - 1) {
                                *why = pages ? QStringLiteral("at page %1").arg(pages->getCurrentPage() + 1)
                                             : QStringLiteral("the pages went early");
                                return false;
                            }
                            *why = QStringLiteral("page %1 of %2").arg(page).arg(count);
                            return true;
                        });
    }

    return ok;
}

// After the launch (and the login, where the login screen lies over the tab bar).
template <typename TourDriver>
bool tabBarTourSteps(TourDriver& tour)
{
    bool ok = true;
    static const char* const kTabNames[] = {"tab-dial", "tab-contacts", "tab-recharge", "tab-more"};
    for (int index : {1, 2, 3, 0}) {
        ok &= tour.step(QString::fromLatin1(kTabNames[index]), [&, index](QString* why) {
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
        });
    }
    return ok;
}

#ifdef PAVO_TOUR_PROGRAM
// The tour's entries (TourGroups.def): the launch stops the tour when it fails.
#include "tools/pavo-tour/TourDriver.h"
#include "tools/pavo-tour/TourSteps.h"

bool launchTour(TourDriver& tour, const TourContext& context) { return launchTourSteps(tour, context.launch); }

bool tabBarTour(TourDriver& tour, const TourContext&)
{
    tabBarTourSteps(tour);
    return true;
}
#endif
