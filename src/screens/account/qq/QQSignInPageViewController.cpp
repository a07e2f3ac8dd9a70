/*
 * Shows the provider's sign-in page in a web screen and turns the way it ends into a single
 * outcome: redirected, load failed or closed. Outcomes pass through report, which takes finish_
 * away before calling it, so the first one counts and the destructor's Closed is ignored after
 * another. QQWebSignInPage::open pushes the screen and returns a handle; destroying that handle
 * closes the page without any report.
 */
#include "screens/account/qq/QQSignInPageViewController.h"

#include "ui/NavigationController.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQQPage, "pavo.screens.qq")

QQSignInPageViewController::QQSignInPageViewController(const QString& redirectScheme, QQAuthorizationPage::Finish finish)
    : scheme_(redirectScheme), finish_(std::move(finish))
{
}

// Left by the back button (or with its stack): the subscriber closed the sign-in.
QQSignInPageViewController::~QQSignInPageViewController() { report(QQAuthorizationPage::Outcome::Closed, QUrl()); }

bool QQSignInPageViewController::shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type)
{
    // QUrl turns a parsed scheme into lower case, so a scheme_ with capitals would never match if
    // case counted.
    if (url.scheme().compare(scheme_, Qt::CaseInsensitive) != 0)
        return WebsiteViewController::shouldStartLoadWithRequest(web, url, type);
    // Reported before closing, since the destructor would otherwise get in first with Closed.
    // Returning false then keeps the web view from loading the redirect address.
    report(QQAuthorizationPage::Outcome::Redirected, url);
    close();
    return false;
}

void QQSignInPageViewController::didFailLoadWithError(ui::WebView* web, const QString& error)
{
    WebsiteViewController::didFailLoadWithError(web, error);
    if (!finish_)
        return;  // the load the redirect broke off
    qCInfo(lcQQPage).noquote() << "the QQ sign-in page did not load:" << error;
    report(QQAuthorizationPage::Outcome::LoadFailed, QUrl());
    close();
}

// Calls BaseViewController directly and so passes over anything WebsiteViewController may do at
// this point.
void QQSignInPageViewController::viewDidDisappear(bool animated) { BaseViewController::viewDidDisappear(animated); }

void QQSignInPageViewController::abandon()
{
    // Cleared first, so neither the closing nor the destructor calls back into a sign-in that has
    // let go of the page.
    finish_ = nullptr;
    close();
}

void QQSignInPageViewController::report(QQAuthorizationPage::Outcome outcome, const QUrl& redirect)
{
    if (!finish_)
        return;
    // Moved to a local because the call may come back here through abandon or destroy the page. A
    // moved-from callable is not promised to be empty, hence the explicit nullptr.
    const QQAuthorizationPage::Finish finish = std::move(finish_);
    finish_ = nullptr;
    finish(outcome, redirect);
}

void QQSignInPageViewController::close()
{
    // Pops only when this page is on top; otherwise the pop would remove another screen.
    if (ui::NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewControllerAnimated(true);
}

namespace {

// Holds the page weakly: the sign-in may outlive it (closed by the subscriber) or go first.
class PageHandle final : public QQAuthorizationPage::Handle {
public:
    explicit PageHandle(std::weak_ptr<QQSignInPageViewController> page) : page_(std::move(page)) {}
    ~PageHandle() override
    {
        // The locked pointer keeps the page alive while abandon takes it off the stack.
        if (auto page = page_.lock())
            page->abandon();
    }

private:
    std::weak_ptr<QQSignInPageViewController> page_;
};

} // namespace

std::unique_ptr<QQAuthorizationPage::Handle> QQWebSignInPage::open(const QUrl& url, const QString& redirectScheme,
                                                                   QObject* presenter, Finish finish)
{
    auto* screen = dynamic_cast<ui::ViewController*>(presenter);
    ui::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    // Without a view controller on a navigation stack there is nowhere to push: the caller gets
    // null and finish is not called.
    if (!nav)
        return nullptr;
    auto page = std::make_shared<QQSignInPageViewController>(redirectScheme, std::move(finish));
    page->setTitle(QString::fromUtf8(QQSignInPageViewController::kTitle), url.toString(QUrl::FullyEncoded));
    nav->pushViewController(page, true);
    // The handle holds the page only weakly, so leaving the stack can end the page and bring the
    // Closed report.
    return std::make_unique<PageHandle>(page);
}
