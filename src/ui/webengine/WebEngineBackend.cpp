#include "ui/webengine/WebEngineBackend.h"

#include "ui/WebView.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace ui {

namespace {

// The page asks the web view's delegate before it follows a link.
class Page : public QWebEnginePage {
public:
    Page(WebView* web, QObject* parent) : QWebEnginePage(parent), web_(web) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        ui::NavigationType t = ui::NavigationType::Other;
        switch (type) {
        case NavigationTypeLinkClicked: t = ui::NavigationType::LinkClicked; break;
        case NavigationTypeFormSubmitted: t = ui::NavigationType::FormSubmitted; break;
        case NavigationTypeBackForward: t = ui::NavigationType::BackForward; break;
        case NavigationTypeReload: t = ui::NavigationType::Reload; break;
        default: break;
        }
        return web_->notifyShouldStart(url, t);
    }

private:
    WebView* web_;
};

// The client's own addresses are never loaded: a navigation the delegate let through
// ends here, refused.
class RefuseClientScheme : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The engine knows a scheme only when it is registered before it starts; an unknown one
// fails to load without asking the page first. So the client's schemes are registered with
// the first web view, and their navigations reach acceptNavigationRequest.
void registerClientSchemes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList schemes = WebView::clientSchemes();
    for (const QString& name : schemes) {
        QWebEngineUrlScheme scheme(name.toLower().toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    auto* refuse = new RefuseClientScheme(QWebEngineProfile::defaultProfile());
    for (const QString& name : schemes)
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(name.toLower().toLatin1(), refuse);
}

class WebEngineBackend : public WebViewBackend {
public:
    explicit WebEngineBackend(WebView* web)
    {
        registerClientSchemes();
        view_ = new QWebEngineView(web);
        view_->setPage(new Page(web, view_));
        view_->page()->setBackgroundColor(Qt::transparent);
        QObject::connect(view_, &QWebEngineView::loadStarted, web, [web] { web->notifyStarted(); });
        QObject::connect(view_, &QWebEngineView::loadFinished, web, [web](bool ok) {
            if (ok)
                web->notifyFinished();
            else
                web->notifyFailed(QStringLiteral("load failed"));
        });
        // The engine's process that drew the page ended by itself: what is left of the page
        // is no page.
        QObject::connect(view_->page(), &QWebEnginePage::renderProcessTerminated, web,
                         [web, view = view_](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status == QWebEnginePage::NormalTerminationStatus)
                                 return;
                             view->hide();
                             web->notifyEnded(QStringLiteral("the page's engine process ended"));
                         });
        view_->show();
    }
    void load(const QUrl& url) override { view_->load(url); }
    void loadHtml(const QString& html, const QUrl& baseUrl) override { view_->setHtml(html, baseUrl); }
    void evaluateJavaScript(const QString& script, std::function<void(const QString&)> result) override
    {
        view_->page()->runJavaScript(script, [result](const QVariant& v) {
            if (result)
                result(v.toString());
        });
    }
    void goBack() override { view_->back(); }
    void goForward() override { view_->forward(); }
    void reload() override { view_->reload(); }
    void stop() override { view_->stop(); }
    bool canGoBack() const override { return view_->history()->canGoBack(); }
    bool canGoForward() const override { return view_->history()->canGoForward(); }
    // Pages made for the handset's 320-point width fit as they are.
    void setScalesPageToFit(bool) override {}
    void setGeometry(const QRect& rect) override { view_->setGeometry(rect); }

private:
    QWebEngineView* view_;
};

} // namespace

std::unique_ptr<WebViewBackend> makeWebEngineBackend(WebView* web) { return std::make_unique<WebEngineBackend>(web); }

void installWebEngineBackend()
{
    WebView::setBackendFactory([](WebView* web) { return makeWebEngineBackend(web); });
}

} // namespace ui
