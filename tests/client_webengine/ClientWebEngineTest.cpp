// The web engine starts with the first web page, not before: the client launches without it
// in memory, and the first web screen loads it and shows its page.
#include "app/shell/PavoClientDelegate.h"
#include "app/views/WebsiteViewController.h"
#include "app/navigation/CustomNavigationController.h"
#include "client/ClientLaunch.h"
#include "core/PublicFunction.h"
#include "ui/WebView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class LoadWatch : public ui::WebViewDelegate {
public:
    explicit LoadWatch(ui::WebViewDelegate* screen) : screen_(screen) {}
    int finished = 0;
    QStringList failed;
    void webViewDidFinishLoad(ui::WebView* web) override
    {
        ++finished;
        screen_->webViewDidFinishLoad(web);
    }
    void didFailLoadWithError(ui::WebView* web, const QString& error) override
    {
        failed << error;
        screen_->didFailLoadWithError(web, error);
    }

private:
    ui::WebViewDelegate* screen_;
};

TEST(ClientWebEngine, StartsWithTheFirstWebPage)
{
    QTemporaryDir dir;
    ClientOptions options;
    options.dataFolder = dir.path();
    options.apiServer = QStringLiteral("http://127.0.0.1:9");
    ClientSession session(options);
    ASSERT_TRUE(session.launched());
    EXPECT_FALSE(engineMapped());

    PavoClientDelegate* d = session.client().delegate;
    d->localPageJumpWithUrl(QStringLiteral("data:text/html,<html><body>pavo</body></html>"), 2, QStringLiteral("页面"));
    auto* web = dynamic_cast<WebsiteViewController*>(d->tabBarNavigation()->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(engineMapped());
    EXPECT_EQ(dynamic_cast<ui::RecordingWebBackend*>(web->mainWebView()->backend()), nullptr);
    LoadWatch watch(web);
    web->mainWebView()->setDelegate(&watch);
    ASSERT_TRUE(waitFor([&] { return watch.finished > 0 || !watch.failed.isEmpty(); }));
    EXPECT_EQ(watch.finished, 1) << watch.failed.join(", ").toStdString();
    EXPECT_FALSE(web->isLoadTimerRunning());
    web->mainWebView()->setDelegate(web);
}

} // namespace
