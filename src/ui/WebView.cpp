/*
 * Passes page commands to a backend and the backend's load events to a delegate. Commands go down
 * through backend_; news comes back through the notify functions, which update loading_ and ended_
 * before telling the delegate, so a delegate that asks isLoading() gets the new state. The
 * recording backend at the end answers within the call itself, so a delegate can be called before
 * loadRequest returns.
 */
#include "ui/WebView.h"

namespace ui {

namespace {
WebView::BackendFactory& factory()
{
    static WebView::BackendFactory f;
    return f;
}
} // namespace

void WebView::setBackendFactory(BackendFactory f) { factory() = std::move(f); }

namespace {
QStringList& schemeList()
{
    static QStringList schemes;
    return schemes;
}
} // namespace

void WebView::setClientSchemes(const QStringList& schemes) { schemeList() = schemes; }

QStringList WebView::clientSchemes() { return schemeList(); }

WebView::WebView(QWidget* parent) : ViewBase<QWidget>(parent)
{
    // An unset factory and one that returns null both end in the recording backend, so the other
    // methods use backend_ unchecked.
    backend_ = factory() ? factory()(this) : nullptr;
    if (!backend_)
        backend_ = std::make_unique<RecordingWebBackend>(this);
}

WebView::WebView(const QRectF& frame, QWidget* parent) : WebView(parent) { setFrame(frame); }

WebView::~WebView() = default;

void WebView::loadRequest(const QUrl& url)
{
    // Set before the backend is asked: the delegate may be called during load and read url().
    url_ = url;
    backend_->load(url);
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseUrl)
{
    url_ = baseUrl;
    backend_->loadHtml(html, baseUrl);
}

void WebView::evaluateJavaScript(const QString& script, std::function<void(const QString&)> result)
{
    backend_->evaluateJavaScript(script, std::move(result));
}

void WebView::goBack() { backend_->goBack(); }
void WebView::goForward() { backend_->goForward(); }
void WebView::reload() { backend_->reload(); }

void WebView::stopLoading()
{
    backend_->stop();
    loading_ = false;
}

bool WebView::canGoBack() const { return backend_->canGoBack(); }
bool WebView::canGoForward() const { return backend_->canGoForward(); }

void WebView::setScalesPageToFit(bool on)
{
    scales_ = on;
    backend_->setScalesPageToFit(on);
}

bool WebView::notifyShouldStart(const QUrl& url, NavigationType type)
{
    // With no delegate, every address may load.
    return !delegate_ || delegate_->shouldStartLoadWithRequest(this, url, type);
}

void WebView::notifyStarted()
{
    loading_ = true;
    if (delegate_)
        delegate_->webViewDidStartLoad(this);
}

void WebView::notifyFinished()
{
    loading_ = false;
    if (delegate_)
        delegate_->webViewDidFinishLoad(this);
}

void WebView::notifyFailed(const QString& error)
{
    loading_ = false;
    if (delegate_)
        delegate_->didFailLoadWithError(this, error);
}

void WebView::notifyEnded(const QString& why)
{
    // Only the first end is told; ended_ is set before the delegate runs, so a repeat from inside
    // its callback stops here too.
    if (ended_)
        return;
    loading_ = false;
    ended_ = true;
    if (delegate_)
        delegate_->webViewPageEnded(this, why);
}

void WebView::layoutSubviews() { backend_->setGeometry(QRect(QPoint(0, 0), size())); }

// ---- RecordingWebBackend ----

void RecordingWebBackend::load(const QUrl& url)
{
    calls.append("load " + url.toString());
    // A refused address stays in calls but never enters history, and no start is told.
    if (!web_->notifyShouldStart(url, NavigationType::Other))
        return;
    history.append(url);
    web_->notifyStarted();
}

void RecordingWebBackend::loadHtml(const QString& h, const QUrl& baseUrl)
{
    calls.append("loadHtml " + baseUrl.toString());
    html = h;
    web_->notifyStarted();
}

void RecordingWebBackend::evaluateJavaScript(const QString& script, std::function<void(const QString&)> result)
{
    scripts.append(script);
    // Runs before this function returns, with whatever scriptResult holds; an empty function would
    // throw if called.
    if (result)
        result(scriptResult);
}

void RecordingWebBackend::goBack()
{
    calls.append("goBack");
    // The last entry is the current page: [a, b] becomes [a], and a lone [a] stays.
    if (history.size() > 1)
        history.removeLast();
}

void RecordingWebBackend::finishLoad() { web_->notifyFinished(); }

void RecordingWebBackend::failLoad(const QString& error) { web_->notifyFailed(error); }

void RecordingWebBackend::endPage(const QString& why) { web_->notifyEnded(why); }

bool RecordingWebBackend::followLink(const QUrl& url, NavigationType type)
{
    if (!web_->notifyShouldStart(url, type))
        return false;
    history.append(url);
    web_->notifyStarted();
    return true;
}

} // namespace ui
