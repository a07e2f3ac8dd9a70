#pragma once

#include "app/views/WebsiteViewController.h"
#include "platform/QQSignIn.h"

#include <memory>

// The QQ provider's web sign-in in the client's web view, pushed over the screen that
// started the sign-in. The page's way back to the client's registered QQ address is caught
// here, never loaded: the screen reports it and closes. Going back is the subscriber
// closing the sign-in; a page that cannot load is no network. It reports once.
class QQSignInPageViewController : public WebsiteViewController {
public:
    static constexpr char kTitle[] = "QQ登录";

    QQSignInPageViewController(const QString& redirectScheme, QQAuthorizationPage::Finish finish);
    ~QQSignInPageViewController() override;

    bool shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type) override;
    void didFailLoadWithError(ui::WebView* web, const QString& error) override;
    // The screen under the sign-in keeps its navigation bar (a web page would hide it on
    // the way back to a tab's root).
    void viewDidDisappear(bool animated) override;

    // The sign-in went: no report, and the page leaves if it is still up.
    void abandon();

private:
    void report(QQAuthorizationPage::Outcome outcome, const QUrl& redirect);
    void close();
    QString scheme_;
    QQAuthorizationPage::Finish finish_;
};

// The page the QQ sign-ins open on this desktop (QQSignIn::setAuthorizationPage).
class QQWebSignInPage final : public QQAuthorizationPage {
public:
    std::unique_ptr<Handle> open(const QUrl& url, const QString& redirectScheme, QObject* presenter, Finish finish) override;
};
