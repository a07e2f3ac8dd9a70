/*
 * Puts the foundation's message and process boxes on screen as AlertViews, built on the main
 * thread whichever thread asks. For a process box the caller gets a handle at once, while the view
 * may come later from the main thread's queue. The two meet in attach(), so a dismissal can come
 * before or after the view exists.
 */
#include "ui/WindowAlertPresenter.h"

#include "platform/Scheduler.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/Label.h"

#include <atomic>

namespace ui {

namespace {

void onMain(std::function<void()> fn)
{
    Scheduler& s = Scheduler::shared();
    if (s.isMainThread())
        fn();
    else
        s.runOnMain(std::move(fn));
}

class WindowProgressAlert final : public ProgressAlert {
public:
    void dismiss() override
    {
        // Set before alert_ is read: a dismissal that finds no box yet does nothing below and is
        // left for attach() to carry out.
        dismissed_ = true;
        onMain([alert = alert_] {
            if (alert)
                alert->dismissWithClickedButtonIndex(0, true);
        });
    }
    void attach(AlertView* a)
    {
        alert_ = a;
        if (dismissed_)
            a->dismissWithClickedButtonIndex(0, false);
    }
    QPointer<AlertView> alert_;
    std::atomic<bool> dismissed_{false};
};

} // namespace

void WindowAlertPresenter::showMessageBox(int tag, const QString& title, const QString& content, const QString& cancelTitle,
                                          const QString& confirmTitle, AlertDelegate* delegate)
{
    // The strings are copied into the closure, which may run after the caller has returned. The
    // delegate is held as a plain pointer until a button is clicked, so it has to live that long.
    onMain([=] {
        auto* a = new AlertView(title, content, nullptr, cancelTitle, confirmTitle.isEmpty() ? QStringList() : QStringList{confirmTitle});
        a->setTag(tag);
        a->setOnClick([tag, delegate](int index) {
            if (delegate)
                delegate->alertClickedButtonAtIndex(tag, index);
        });
        a->show();
    });
}

std::shared_ptr<ProgressAlert> WindowAlertPresenter::showProcessBox(int tag, const QString& content, AlertDelegate*)
{
    auto progress = std::make_shared<WindowProgressAlert>();
    std::weak_ptr<WindowProgressAlert> weak = progress;
    // The closure holds the handle weakly, so being queued does not keep it alive: if the caller
    // has dropped it by then, the box goes as soon as it is shown.
    onMain([tag, content, weak] {
        auto* a = new AlertView(content, QString(), nullptr, QString());
        a->setTag(tag);
        // Left edge 160 - 139.5 = 20.5, top 220 - 75 = 145.
        a->setFixedBoxFrame(QRectF(160 - 279 / 2.0, 220 - 150 / 2.0, 279, 150));
        a->box()->setBackgroundColor(rgb(22, 42, 82, 0.92));
        a->titleLabel()->setTextColor(Qt::white);
        auto* spinner = new ActivityIndicator(ActivityIndicatorStyle::WhiteLarge);
        spinner->setFrame(QRectF(120, 50, 40, 40));
        a->box()->addSubview(spinner);
        spinner->startAnimating();
        a->show();
        if (auto p = weak.lock())
            p->attach(a);
        else
            a->dismissWithClickedButtonIndex(0, false);  // dismissed before it was shown
    });
    return progress;
}

void installWindowAlertPresenter() { AlertPresenter::install(std::make_shared<WindowAlertPresenter>()); }

} // namespace ui
