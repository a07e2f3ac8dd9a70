// A page in the real web engine: it loads, answers script, and asks the delegate before it
// follows a link.
#include "support/UiHarness.h"
#include "support/WaitFor.h"
#include "ui/WebView.h"
#include "ui/webengine/WebEngineBackend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>

using pavo::test::UiHarness;
using namespace ui;

namespace {
// Loads a page from a string into a WebView on the real engine, reads its title by script and
// clicks its link by script. The delegate notes what it was asked and how the load ended, and the
// test pumps events until those notes change, since the engine answers later. The backend goes in
// before the view is made and is taken out at the end.
struct Recorder : WebViewDelegate {
    QStringList asked;
    int finished = 0;
    bool shouldStartLoadWithRequest(WebView*, const QUrl& url, NavigationType) override
    {
        asked.append(url.toString());
        // The path leaves out the query, so the link is refused whatever page number it carries,
        // while the page's own address passes.
        return !(url.scheme() == "https" && url.path() == "/refused");
    }
    void webViewDidFinishLoad(WebView*) override { ++finished; }
    void didFailLoadWithError(WebView*, const QString& e) override { failed.append(e); }
    QStringList failed;
};

// The engine works on real time: wait for it, with a limit.
bool waitFor(const std::function<bool()>& done, int ms = 30000) { return pavo::test::pumpEventsUntil(done, ms); }
} // namespace

TEST(WebEngineView, LoadsAnswersScriptAndAsksBeforeFollowingALink)
{
    // The last argument, 0, keeps a value already set in the environment.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);  // as root the sandbox cannot start
    installWebEngineBackend();
    UiHarness h;
    Recorder r;
    auto* web = new WebView(QRectF(0, 0, 320, 480));
    web->setDelegate(&r);
    h.window().addSubview(web);
    web->loadHTMLString("<html><head><title>帮助</title></head><body>"
                        "<a id='go' href='https://example.invalid/refused?page=504'>go</a></body></html>",
                        QUrl("https://example.invalid/"));
    // A failed load ends the wait too, so the next check can print the error at once.
    ASSERT_TRUE(waitFor([&] { return r.finished > 0 || !r.failed.isEmpty(); }));
    ASSERT_EQ(r.finished, 1) << r.failed.join(", ").toStdString() << " asked " << r.asked.join(", ").toStdString();
    QString title;
    web->evaluateJavaScript("document.title", [&](const QString& t) { title = t; });
    // An empty title means no answer yet, so the page needs a title that is not empty.
    ASSERT_TRUE(waitFor([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("帮助"));
    web->evaluateJavaScript("document.getElementById('go').click(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return r.asked.contains("https://example.invalid/refused?page=504"); }));
    WebView::setBackendFactory({});
}
