// A web page on X in the client as its program runs: the page loads and is drawn in the
// client's window by a process of its own; neither the web engine nor the software OpenGL
// renderer ever comes into the client.
#include "TerminalCapture.h"
#include "XClient.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/PavoClientDelegate.h"
#include "app/views/WebsiteViewController.h"
#include "ui/WebView.h"
#include "ui/Window.h"

#include <QFile>
#include <QImage>

using namespace xclient;

namespace {

bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

class WebPage : public XClientTest {};

} // namespace

TEST_F(WebPage, TheFirstPageLoadsAndIsDrawnWithoutTheEngineInTheClient)
{
    launch();
    swipeFirstRunPagesAway();
    logInByMouse();
    closeTheDaysMessage();
    EXPECT_FALSE(mapped("libQt6WebEngineCore"));
    EXPECT_FALSE(mapped("swrast_dri")) << "the software OpenGL renderer is loaded at start";
    EXPECT_FALSE(mapped("libQt6Multimedia")) << "the camera's libraries are loaded at start";

    PavoClientDelegate* app = PavoClientDelegate::sharePavoClientDelegate();
    TerminalCapture terminal(::testing::TempDir() + "web-page-terminal.txt");
    demo->api().serveFile("/green.html", "<html><body style='background:#00ff00;margin:0'>pavo</body></html>");
    app->router().localPageJumpWithUrl(QString::fromStdString(demo->apiUrl() + "/green.html"), 2, QStringLiteral("页面"));
    auto* web = dynamic_cast<WebsiteViewController*>(app->tabBarNavigation()->topViewController());
    ASSERT_NE(web, nullptr);
    settle();
    // Loaded, then drawn: the page's green fills the web view's middle.
    const QPointF middle = centreOf(web->mainWebView());
    const bool green = waitUntil(
        [&] {
            const QColor c = window().grab().toImage().pixelColor(middle.toPoint());
            return c.green() > 200 && c.red() < 60 && c.blue() < 60;
        },
        60000);
    EXPECT_TRUE(green) << "the page is not drawn";
    EXPECT_FALSE(mapped("libQt6WebEngineCore")) << "the web engine came into the client";
    EXPECT_FALSE(mapped("swrast_dri")) << "the software OpenGL renderer came into the client";
    // The web engine's report of its graphics set-up stays off the terminal.
    const QString printed = terminal.stop();
    for (const char* chatter : {"qt.webenginecontext", "QSG RHI Backend", "Sandboxing disabled"})
        EXPECT_FALSE(printed.contains(QLatin1String(chatter))) << printed.toStdString();
}
