#include "app/kit/ScreenRequest.h"

#include "core/ReplyValue.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "ui/ProgressHUD.h"

// One send's wait: the helper holds it; the facade's callback only a weak reference, so a
// helper that went (with its screen) is never called back.
struct ScreenRequest::Wait {
    Handler handler;
    QPointer<QWidget> view;
    QPointer<ui::ProgressHUD> box;
    double seconds = 1.0;
    bool done = false;
    bool later = false;  // its handler ends the box
};

ScreenRequest::ScreenRequest(int requestType) : requestType_(requestType) {}

ScreenRequest::~ScreenRequest()
{
    // The wait ends with its owner; the request itself goes on (the server may act on it).
    if (wait_ && (!wait_->done || wait_->later)) {
        wait_->done = true;
        if (wait_->box)
            wait_->box->hide(false);
    }
    if (earlyBox_)
        earlyBox_->hide(false);
}

ui::ProgressHUD* ScreenRequest::showBox(QWidget* view)
{
    if (earlyBox_)
        earlyBox_->hide(false);
    if (!view)
        return nullptr;
    const QString text = progressText_.isNull() ? Resources::localized("data_input") : progressText_;
    earlyBox_ = ui::ProgressHUD::showHUDAddedTo(view, true, text, true);
    return earlyBox_;
}

ui::ProgressHUD* ScreenRequest::box() const
{
    if (earlyBox_)
        return earlyBox_;
    return wait_ ? wait_->box.data() : nullptr;
}

void ScreenRequest::end(const Ending& ending)
{
    if (!wait_ || !wait_->later)
        return;
    wait_->later = false;
    endBox(wait_, ending);
}

ScreenRequest::Reply ScreenRequest::read(const QVariantMap& reply)
{
    Reply r;
    r.map = reply;
    // A "result" that is no integer (null, a word, a list) is no result.
    qint64 code = -1;
    r.hasResult = ReplyValue::resultCode(reply, &code);
    if (r.hasResult)
        r.result = code;
    r.reason = ReplyValue::text(reply.value(QStringLiteral("reason")));
    return r;
}

ScreenRequest::Ending ScreenRequest::endingOf(const Reply& reply, double seconds)
{
    Ending e;
    e.seconds = seconds;
    e.success = reply.succeeded();
    e.text = reply.reason;
    // A failure always says something: a reply without "result" (or without a reason to
    // show) reads as the network failure it most likely is.
    if (!e.success && (!reply.hasResult || e.text.isEmpty()))
        e.text = QString::fromUtf8(WebServerController::kFailureReason);
    return e;
}

void ScreenRequest::send(QWidget* view, const QVariantMap& info, Handler handler, int method)
{
    if (wait_)
        wait_->done = true;  // the facade tells the replaced wait; it is no longer ours to end
    auto wait = std::make_shared<Wait>();
    wait->handler = std::move(handler);
    wait->view = view;
    wait->seconds = endingSeconds_;
    if (earlyBox_ && earlyBox_->coveredView() == view) {
        wait->box = earlyBox_;
        wait->box->setMode(ui::HUDMode::Indeterminate);
        earlyBox_ = nullptr;
    } else if (view) {
        const QString text = progressText_.isNull() ? Resources::localized("data_input") : progressText_;
        wait->box = ui::ProgressHUD::showHUDAddedTo(view, true, text, true);
    }
    // The previous wait's box goes when the facade ends it (replaced: nothing comes back).
    std::shared_ptr<Wait> previous = wait_;
    wait_ = wait;
    if (previous && previous->box)
        previous->box->hide(false);
    std::weak_ptr<Wait> weak = wait;
    WebServerController::sharedInstance().requestHttpServer(
        method, requestType_, info, [weak](const std::optional<QVariantMap>& reply) {
            auto deliver = [weak, reply] {
                if (auto w = weak.lock())
                    finish(w, reply);
            };
            if (Scheduler::shared().isMainThread())
                deliver();
            else
                Scheduler::shared().runOnMain(deliver);
        });
}

bool ScreenRequest::isWaiting() const { return wait_ && !wait_->done; }

void ScreenRequest::cancel()
{
    if (!isWaiting())
        return;
    // Ends the wait through the facade (nothing comes back), which takes the box away.
    WebServerController::sharedInstance().stopRequestWithType(requestType_);
    if (wait_ && !wait_->done)
        finish(wait_, std::nullopt);
}

void ScreenRequest::finish(const std::shared_ptr<Wait>& wait, const std::optional<QVariantMap>& reply)
{
    const bool wasOurs = !wait->done;
    wait->done = true;
    if (!reply) {
        if (wait->box)
            wait->box->hide(true);
        return;
    }
    if (!wasOurs)
        return;
    const Reply r = read(*reply);
    Ending ending = endingOf(r, wait->seconds);
    if (wait->handler)
        wait->handler(r, ending);
    if (ending.later) {
        wait->later = true;
        return;
    }
    endBox(wait, ending);
}

void ScreenRequest::endBox(const std::shared_ptr<Wait>& wait, const Ending& ending)
{
    if (!wait->view)
        return;  // the screen went meanwhile, or there was no box
    if (ending.silent) {
        if (wait->box)
            wait->box->hide(false);
        return;
    }
    ui::ProgressHUD* box = wait->box;
    if (!box)
        box = ui::ProgressHUD::showHUDAddedTo(wait->view, false, QString(), true);
    // The screens name how long each ending stays.
    if (ending.success)
        box->showSuccess(ending.text, ending.seconds, ui::ProgressHUD::Stay::Named);
    else
        box->showError(ending.text, ending.seconds, ui::ProgressHUD::Stay::Named);
}
