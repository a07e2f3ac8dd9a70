#pragma once

#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace ui {

class WebView;

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, Other };

class WebViewDelegate : public Referent {
public:
    virtual ~WebViewDelegate() = default;
    // May the page go to `url`? (Pages asking for the client's own links answer false.)
    virtual bool shouldStartLoadWithRequest(WebView* web, const QUrl& url, NavigationType type)
    {
        (void)web, (void)url, (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(WebView* web) { (void)web; }
    virtual void webViewDidFinishLoad(WebView* web) { (void)web; }
    virtual void didFailLoadWithError(WebView* web, const QString& error) { (void)web, (void)error; }
    // What showed the page is gone (its process ended): the page shows nothing any more and
    // takes no input; nothing it was doing will finish. A delegate that does not say so
    // itself hears it as a failed load.
    virtual void webViewPageEnded(WebView* web, const QString& why) { didFailLoadWithError(web, why); }
};

// What shows the pages of a WebView: Qt WebEngine in the app (pavo_ui_webengine), a
// recording stand-in elsewhere. The backend tells the web view of loads through
// WebView's notify functions.
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual void load(const QUrl& url) = 0;
    virtual void loadHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void evaluateJavaScript(const QString& script, std::function<void(const QString&)> result) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void setScalesPageToFit(bool on) = 0;
    virtual void setGeometry(const QRect& rect) = 0;
};

// Keeps what it was asked and lets a test play the page's side.
class RecordingWebBackend : public WebViewBackend {
public:
    explicit RecordingWebBackend(WebView* web) : web_(web) {}
    void load(const QUrl& url) override;
    void loadHtml(const QString& html, const QUrl& baseUrl) override;
    void evaluateJavaScript(const QString& script, std::function<void(const QString&)> result) override;
    void goBack() override;
    void goForward() override { calls.append("goForward"); }
    void reload() override { calls.append("reload"); }
    void stop() override { calls.append("stop"); }
    bool canGoBack() const override { return history.size() > 1; }
    bool canGoForward() const override { return false; }
    void setScalesPageToFit(bool on) override { scalesPageToFit = on; }
    void setGeometry(const QRect&) override {}

    // The page's side: a finished load, a failed one, a link the page follows, the end of
    // what showed it.
    void finishLoad();
    void failLoad(const QString& error);
    void endPage(const QString& why);
    bool followLink(const QUrl& url, NavigationType type = NavigationType::LinkClicked);

    QStringList calls;
    QList<QUrl> history;
    QString html;
    QStringList scripts;
    QString scriptResult;
    bool scalesPageToFit = false;

private:
    WebView* web_;
};

// A web page in the screen. Which backend shows pages is chosen once for the process
// (setBackendFactory); without one, pages are recorded, not shown.
class WebView : public ViewBase<QWidget> {
public:
    using BackendFactory = std::function<std::unique_ptr<WebViewBackend>(WebView*)>;
    static void setBackendFactory(BackendFactory factory);
    // The URL schemes that are the client's own ("pavo", "adspace"): a page's way to one,
    // by a link, a script or a redirect, is put to the delegate like any other and never
    // loaded. Given before the first web view (the engine takes them when it starts).
    static void setClientSchemes(const QStringList& schemes);
    static QStringList clientSchemes();

    explicit WebView(QWidget* parent = nullptr);
    explicit WebView(const QRectF& frame, QWidget* parent = nullptr);
    ~WebView() override;

    void setDelegate(WebViewDelegate* d) { delegate_ = d; }
    WebViewDelegate* delegate() const { return delegate_; }
    void loadRequest(const QUrl& url);
    void loadHTMLString(const QString& html, const QUrl& baseUrl = QUrl());
    // The handset's call answers at once; pages answer later here, so the result comes back.
    void evaluateJavaScript(const QString& script, std::function<void(const QString&)> result = {});
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return loading_; }
    // Whether what showed the page has ended (see WebViewDelegate::webViewPageEnded).
    bool hasPageEnded() const { return ended_; }
    QUrl url() const { return url_; }
    bool scalesPageToFit() const { return scales_; }
    void setScalesPageToFit(bool on);
    WebViewBackend* backend() const { return backend_.get(); }

    // For backends.
    bool notifyShouldStart(const QUrl& url, NavigationType type);
    void notifyStarted();
    void notifyFinished();
    void notifyFailed(const QString& error);
    void notifyEnded(const QString& why);

    void layoutSubviews() override;

private:
    std::unique_ptr<WebViewBackend> backend_;
    Weak<WebViewDelegate> delegate_;
    QUrl url_;
    bool loading_ = false;
    bool ended_ = false;
    bool scales_ = false;
};

} // namespace ui
