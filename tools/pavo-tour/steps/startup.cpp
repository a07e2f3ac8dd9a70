// The start-up steps of the tour of the real client:
//
//   1. "launch":          the client launched on the demo operator: its window is up at
//                         320 x 480 with its four tabs under the root navigation stack;
//   2. "first-run-pages": the introduction pages over the window, swiped through one by
//                         one with a finger until swiping past the last removes them;
//   3. "tab-*":           each of the four tabs tapped in the drawn tab bar, then back to
//                         the dial tab.
//
// `launch` starts the client (the tour's main knows how); it says why when it cannot.
#include "app/PageControlViewController.h"
#include "app/PageScrollView.h"
#include "app/PavoTabBarController.h"
#include "ui/Window.h"

#include <QString>

#include <cmath>
#include <functional>

template <typename TourDriver>
bool startupTourSteps(TourDriver& tour, const std::function<bool(QString* why)>& launch)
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

    ok &= tour.step(QStringLiteral("first-run-pages"), [&](QString* why) {
        // By its C++ type: the view has no meta-object of its own, so findChild cannot tell it.
        PageScrollView* pages = nullptr;
        for (QWidget* w : tour.window().template findChildren<QWidget*>())
            if ((pages = dynamic_cast<PageScrollView*>(w)))
                break;
        if (!pages) {
            *why = QStringLiteral("no first-run pages over the window");
            return false;
        }
        const int count = pages->getPages().size();
        QPointer<PageScrollView> alive(pages);
        int swipes = 0;
        // Right to left across the page, as a finger would, until the pages are gone.
        while (alive && swipes <= count + 1) {
            const int before = alive->getCurrentPage();
            tour.swipe(QPointF(280, 240), QPointF(30, 240));
            // The page settles on the client's own timers.
            tour.waitUntil(
                [&] {
                    if (!alive)
                        return true;
                    const double x = alive->scrollView()->contentOffset().x(), w = alive->pageRegion().width();
                    return w > 0 && std::fmod(x, w) == 0;
                },
                2000);
            tour.finishAnimations();
            ++swipes;
            if (alive && alive->getCurrentPage() != before + 1 && alive->getCurrentPage() < count) {
                *why = QStringLiteral("swipe %1 left the pages at page %2 (offset %3 of %4)")
                           .arg(swipes)
                           .arg(alive->getCurrentPage())
                           .arg(alive->scrollView()->contentOffset().x())
                           .arg(alive->pageRegion().width());
                return false;
            }
        }
        if (alive) {
            *why = QStringLiteral("the pages are still up after %1 swipes").arg(swipes);
            return false;
        }
        *why = QStringLiteral("%1 pages, gone after %2 swipes").arg(count).arg(swipes);
        return true;
    });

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
            return true;
        });
    }
    return ok;
}
