// Web pages in a process of their own: the client launches without the web engine and never
// maps it; the first web page starts the page process, which shows the page (its frames drawn
// in the client's window, the person's clicks and keys handed to it) and ends with the last
// page; a page's way to the client's own address is put to the screen and never loaded.
#include "app/shell/PavoClientDelegate.h"
#include "localplatform/api/ApiServer.h"
#include "app/views/WebsiteViewController.h"
#include "app/navigation/CustomNavigationController.h"
#include "client/ClientLaunch.h"
#include "core/PublicFunction.h"
#include "support/WaitFor.h"
#include "ui/WebView.h"
#include "ui/Window.h"
#include "ui/remoteweb/RemoteWebBackend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <signal.h>

namespace {

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// Keeps what the page did and what it asked, and lets the screen hear it too.
class PageWatch : public ui::WebViewDelegate {
public:
    explicit PageWatch(WebsiteViewController* screen) : screen_(screen) {}
    int finished = 0;
    QStringList failed, ended;
    QList<QUrl> asked;
    bool shouldStartLoadWithRequest(ui::WebView* web, const QUrl& url, ui::NavigationType type) override
    {
        asked << url;
        return url.scheme() != QLatin1String("pavo") && screen_->shouldStartLoadWithRequest(web, url, type);
    }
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
    void webViewPageEnded(ui::WebView* web, const QString& why) override
    {
        ended << why;
        screen_->webViewPageEnded(web, why);
    }

private:
    WebsiteViewController* screen_;
};

class ClientWebPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pages.start());
        ClientOptions options;
        options.dataFolder = dir.path();
        options.apiServer = QStringLiteral("http://127.0.0.1:9");
        session = std::make_unique<ClientSession>(options);
        ASSERT_TRUE(session->launched());
        delegate = session->client().delegate;
    }
    void TearDown() override
    {
        session.reset();
        pages.stop();
    }

    // A page of the client's web screen, served on loopback and loaded (its delegate watched).
    WebsiteViewController* open(const QString& html)
    {
        const std::string path = "/page" + std::to_string(++served) + ".html";
        pages.serveFile(path, html.toStdString());
        delegate->router().localPageJumpWithUrl(QString::fromStdString(pages.baseUrl() + path), 2, QStringLiteral("页面"));
        auto* web = dynamic_cast<WebsiteViewController*>(delegate->tabBarNavigation()->topViewController());
        if (!web)
            return nullptr;
        watch = std::make_unique<PageWatch>(web);
        web->mainWebView()->setDelegate(watch.get());
        pavo::test::pumpEventsUntil([&] { return watch->finished > 0 || !watch->failed.isEmpty(); }, 60000);
        return web;
    }
    // What the page's script answers.
    QString ask(ui::WebView* view, const QString& script)
    {
        QString answer;
        bool answered = false;
        view->evaluateJavaScript(script, [&](const QString& a) {
            answer = a;
            answered = true;
        });
        pavo::test::pumpEventsUntil([&] { return answered; }, 10000);
        return answer;
    }
    // The page's view in the client (what the person sees and clicks).
    static QWidget* surface(ui::WebView* view)
    {
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->parentWidget() == view)
                return w;
        return nullptr;
    }

    QTemporaryDir dir;
    localplatform::ApiServer pages{localplatform::ApiServer::testKeys()};
    int served = 0;
    std::unique_ptr<ClientSession> session;
    PavoClientDelegate* delegate = nullptr;
    std::unique_ptr<PageWatch> watch;
};

} // namespace

TEST_F(ClientWebPages, TheEngineLivesInAProcessOfItsOwnFromTheFirstPageToTheLast)
{
    EXPECT_FALSE(engineMapped());
    EXPECT_EQ(ui::remoteWebProcessId(), 0);
    WebsiteViewController* web =
        open(QStringLiteral("<html><body style='margin:0;background:#00ff00'>pavo</body></html>"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(dynamic_cast<ui::RecordingWebBackend*>(web->mainWebView()->backend()), nullptr);
    EXPECT_EQ(watch->finished, 1) << watch->failed.join(", ").toStdString();
    EXPECT_FALSE(web->isLoadTimerRunning());
    const qint64 pid = ui::remoteWebProcessId();
    EXPECT_TRUE(alive(pid));
    EXPECT_FALSE(engineMapped()) << "the engine came into the client";
    // The page as drawn in the client's view of it: its green.
    QColor seen;
    EXPECT_TRUE(pavo::test::pumpEventsUntil(
        [&] {
            seen = web->mainWebView()->grab().toImage().pixelColor(20, 20);
            return seen.green() > 200 && seen.red() < 60 && seen.blue() < 60;
        },
        20000))
        << "the page is not drawn in the client: " << seen.name().toStdString();

    // The last page goes: so does its process.
    web->mainWebView()->setDelegate(web);
    watch.reset();
    delegate->tabBarNavigation()->popViewControllerAnimated(false);
    EXPECT_TRUE(pavo::test::pumpEventsUntil([&] { return !alive(pid); }, 20000))
        << "the page process outlived the last page";
    EXPECT_EQ(ui::remoteWebProcessId(), 0);
}

TEST_F(ClientWebPages, ClicksAndKeysReachThePageAndItsWayToTheClientsAddressIsCaught)
{
    WebsiteViewController* web = open(QStringLiteral(
        "<html><body style='margin:0'><input id='f' style='position:absolute;left:0;top:0;width:300px;height:40px'>"
        "<a id='a' href='pavo://epay/return?out_trade_no=W1&amp;result=success' "
        "style='position:absolute;left:0;top:100px;width:300px;height:60px;display:block'>pay</a></body></html>"));
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(watch->finished, 1) << watch->failed.join(", ").toStdString();
    ui::WebView* view = web->mainWebView();
    QWidget* page = surface(view);
    ASSERT_NE(page, nullptr);
    // The first frame is in before the person acts.
    pavo::test::pumpEventsUntil([&] { return !page->grab().toImage().isNull(); }, 5000);

    // A click in the field, then keys.
    const QPointF inField(150, 20);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, inField, page->mapToGlobal(inField), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    }
    page->setFocus(Qt::MouseFocusReason);
    for (QChar ch : QStringLiteral("pavo")) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier, QString(ch));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(page, &down);
        QApplication::sendEvent(page, &up);
    }
    EXPECT_TRUE(pavo::test::pumpEventsUntil(
        [&] { return ask(view, QStringLiteral("document.getElementById('f').value")) == "pavo"; }, 10000));

    // A click on the link to the client's own address: asked, never loaded.
    const QPointF onLink(150, 130);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, onLink, page->mapToGlobal(onLink), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    }
    ASSERT_TRUE(pavo::test::pumpEventsUntil(
        [&] { return !watch->asked.isEmpty() && watch->asked.last().scheme() == "pavo"; }, 10000));
    EXPECT_EQ(watch->asked.last().query(), QStringLiteral("out_trade_no=W1&result=success"));
    EXPECT_EQ(ask(view, QStringLiteral("document.getElementById('f').value")), QStringLiteral("pavo"))
        << "the page went away";
    web->mainWebView()->setDelegate(web);
}

TEST_F(ClientWebPages, AKilledPageProcessLeavesNoPictureOfThePageAndSaysSo)
{
    WebsiteViewController* web = open(QStringLiteral(
        "<html><body style='margin:0;background:#00ff00'><button id='b' style='width:300px;height:80px'>确认</button>"
        "</body></html>"));
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(watch->finished, 1) << watch->failed.join(", ").toStdString();
    ui::WebView* view = web->mainWebView();
    auto green = [&] {
        const QColor c = view->grab().toImage().pixelColor(20, 150);
        return c.green() > 200 && c.red() < 60 && c.blue() < 60;
    };
    ASSERT_TRUE(pavo::test::pumpEventsUntil(green, 20000)) << "the page is not drawn in the client";
    EXPECT_EQ(web->pageNotice(), QString());

    const qint64 pid = ui::remoteWebProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(pavo::test::pumpEventsUntil([&] { return !watch->ended.isEmpty(); }, 20000))
        << "the page did not hear its end";
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->hasPageEnded());
    EXPECT_EQ(web->pageNotice(), QString::fromUtf8(WebsiteViewController::kPageEndedText));
    EXPECT_TRUE(watch->failed.isEmpty());
    EXPECT_EQ(web->loadingIndicator(), nullptr);
    // Where the page was: no picture of it left, and the notice over that.
    QWidget* page = surface(view);
    ASSERT_NE(page, nullptr);
    for (QWidget* w : {page, web->view()}) {
        const QColor c = w->grab().toImage().pixelColor(20, 150);
        EXPECT_FALSE(c.green() > 200 && c.red() < 60 && c.blue() < 60) << "the page's last picture stayed";
    }
    // A click where its button was goes nowhere, and nothing breaks.
    const QPointF onButton(150, 40);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, onButton, page->mapToGlobal(onButton), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    }
    EXPECT_EQ(ui::remoteWebProcessId(), 0);
    web->mainWebView()->setDelegate(web);
    watch.reset();
    delegate->tabBarNavigation()->popViewControllerAnimated(false);
}
