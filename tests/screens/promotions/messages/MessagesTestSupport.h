#pragma once

// The world of a messages test: the application delegate launched on the harness's window
// and virtual time, a global database of the test's own, the feature switch on, and the
// promotions group's screens registered (others the router may open stand in by name).
#include "app/shell/StartupFixture.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/views/CSImageView.h"
#include "core/AdListInfoCenter.h"
#include "core/FMDataBaseManager.h"
#include "core/PublicFunction.h"
#include "core/SysMessageConnection.h"
#include "localplatform/api/ApiServer.h"
#include "platform/Analytics.h"
#include "screens/ScreenRegistry.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace messages_test {

using pavo::test::Startup;
using pavo::test::UiHarness;

// A screen of another group the router may open, known by its class name.
class NamedScreen : public ui::ViewController {
public:
    explicit NamedScreen(QString name) : name_(std::move(name)) {}
    QString name() const { return name_; }

private:
    QString name_;
};

inline QByteArray pngOf(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The share of the pixels of a rectangle that pass a test.
inline double shareWhere(const QImage& image, const QRectF& rect, const std::function<bool(QColor)>& test)
{
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return r.isEmpty() ? 0 : double(n) / (r.width() * r.height());
}

class MessagesTest : public ::testing::Test {
protected:
    Startup s;
    UiHarness& h = s.h;
    localplatform::ApiServer server{localplatform::ApiServer::testKeys()};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    PavoClientDelegate* app = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(FMDataBaseManager::shareInstance().createGloabDatabase(s.dir.filePath("gloab.db")));
        Analytics::install(analytics);
        CSImageView::clearCache();
        PublicFunction::setLocalDataBoolen(true, "kShowHiddenFunction");
        PublicFunction::setLocalDataBoolen(true, "kShowSlidScreenFlag");  // the first-run pages were seen
        s.logIn();
    }
    void TearDown() override
    {
        s.end();
        AdListInfoCenter::deleteAllAdInfo();
        Analytics::install(nullptr);
        FMDataBaseManager::shareInstance().setGloabDatabasehandle(nullptr);
        server.stop();
    }
    // The client launched, with this group's screens and stand-ins for the others'.
    void launch()
    {
        for (const char* name : {"QueryBalanceViewController", "InviteFriendViewController"})
            PavoScreenRegistry::registerScreen(QString::fromLatin1(name),
                                               [name] { return std::make_shared<NamedScreen>(QString::fromLatin1(name)); });
        registerPromotionScreens();
        app = &s.launch();
        h.finishAnimations();
    }
    QString url(const QString& path) const { return QString::fromStdString(server.baseUrl()) + path; }
    std::shared_ptr<CustomNavigationController> nav() const { return app->tabBarNavigation(); }
    ui::ViewController* top() const { return nav()->topViewController(); }
    // Opens a page through the router as the client's links do.
    void route(const QString& page)
    {
        app->localPageJumpWithUrl(page, 0, QString());
        h.finishAnimations();
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            h.settle();
        }
        return true;
    }
    static std::shared_ptr<SysMessageObj> message(int id, const QString& time, const QString& text,
                                                  const QString& title = QString(), int redirectType = 0,
                                                  const QString& page = QStringLiteral("515"),
                                                  const QString& button = QStringLiteral("去看看"))
    {
        auto m = std::make_shared<SysMessageObj>();
        m->setMsg_msgId(id);
        m->setMsg_time(time);
        m->setMsg_text(text);
        m->setMsg_title(title);
        m->setMsg_redirectType(redirectType);
        m->setMsg_redirectPage(page);
        m->setMsg_buttonTitle(button);
        return m;
    }
    static void store(const std::shared_ptr<SysMessageObj>& m) { ASSERT_TRUE(SysMessageConnection::updateOneSysMessage(m)); }
};

} // namespace messages_test
