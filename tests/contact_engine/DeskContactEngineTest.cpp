/*
 * Checks the small local web server that hands a browser the page for a contact's desktop
 * shortcut. The engine starts on a port with a URL scheme and a template, is given a contact, and
 * opens its own address; the request that follows is answered with a redirect whose Location holds
 * the whole filled page as a data URL. After that one answer the server stops, so it must be
 * started again for another page. The cases talk to it through real sockets and put a recording
 * function in place of the URL opener, while scheduler drives the restarts after a failed bind.
 */
#include "ContactEngineTestSupport.h"

#include "contact/DeskContactEngine.h"
#include "platform/Resources.h"
#include "support/WaitFor.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace cetest;

namespace {

// The part of an answer that the cases compare. A length of -1 means that the Content-Length
// header was absent, which must stay distinct from a length of 0.
struct Reply {
    int status = 0;
    QByteArray reason;
    QByteArray location;
    qint64 length = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// A real HTTP client request on loopback, without following the redirect.
Reply fetch(const QString& url)
{
    QNetworkAccessManager nam;
    // A proxy set on the machine could otherwise take the request and answer in the server's
    // place.
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    // The redirect leads to a data URL; the 302 itself is under examination, so it must not be
    // followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If no answer comes within 5 seconds the loop ends anyway. The status then reads 0, and the
    // caller's comparison with 302 fails instead of the run hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    r.location = reply->rawHeader("Location");
    // An absent header would also convert to 0 and pass for the expected empty body, so its
    // presence is tested first.
    r.length = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                   ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                   : -1;
    r.error = reply->error();
    delete reply;
    return r;
}

// Takes the page back out of the redirect: the text after the fixed prefix is Base64 of UTF-8
// HTML. A wrong prefix is reported but does not stop the decoding, so later checks on the page may
// fail along with it.
QString pageOf(const QByteArray& location)
{
    const QByteArray prefix = "data:text/html;charset=utf-8;base64,";
    EXPECT_TRUE(location.startsWith(prefix)) << location.left(60).toStdString();
    return QString::fromUtf8(QByteArray::fromBase64(location.mid(prefix.size())));
}

} // namespace

class ShortcutServer : public ContactEngineTest {
protected:
    void TearDown() override
    {
        // The opener is static and outlives a case, while the lambdas installed here refer to a
        // list on the case's stack. It is removed before the base class takes down the rest.
        DeskContactEngine::setUrlOpener(nullptr);
        ContactEngineTest::TearDown();
    }
    QString templatePath() const { return Resources::pathForResource("shortcuts_contact", "html"); }
};

TEST_F(ShortcutServer, AnswersARealHttpClientOnLoopbackOnceWithTheEscapedName)
{
    // The name holds angle brackets, an ampersand and quotes, so the page shows whether each is
    // escaped before it enters the HTML.
    const QList<int> ids = add({person("<b>Tom</b> & \"Jerry\"", "", {{AddressBookLabel::kMobile, "1"}})});
    load();
    ASSERT_FALSE(templatePath().isEmpty());
    DeskContactEngine& engine = manager().myDeskContactEngine();
    QStringList opened;
    DeskContactEngine::setUrlOpener([&](const QString& url) { opened << url; });
    // Port 0 lets the system pick a free one, so runs do not collide; engine.port() then tells
    // which it was.
    ASSERT_TRUE(engine.startServerWithPort(0, "pavossShortcut", templatePath()));
    // The image has to be set before the next call, because that call opens the address and a
    // browser may ask for the page at once.
    engine.setHeadImageData("iVBORw0KGgo=");
    engine.createDeskContactWithContactID(ids[0]);
    ASSERT_EQ(opened, QStringList{QStringLiteral("http://localhost:%1").arg(engine.port())});

    const Reply reply = fetch(QStringLiteral("http://127.0.0.1:%1/").arg(engine.port()));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.reason, "Found");
    // The answer has no body: the page travels in the Location header alone.
    EXPECT_EQ(reply.length, 0);
    const QString page = pageOf(reply.location);
    EXPECT_TRUE(page.contains("&lt;b&gt;Tom&lt;/b&gt; &amp; &quot;Jerry&quot;")) << page.toStdString();
    EXPECT_FALSE(page.contains("<b>Tom"));
    EXPECT_TRUE(page.contains(QStringLiteral("pavossShortcut://contact?id=%1").arg(ids[0])));
    EXPECT_TRUE(page.contains("base64,iVBORw0KGgo="));
    EXPECT_FALSE(page.contains("$USER_NAME$"));

    // The server stops after serving: nothing listens on the port any more.
    pavo::test::waitFor([&] { return !engine.isServing(); }, 1000, 5);
    EXPECT_FALSE(engine.isServing());
    // isServing() only reports the engine's own state, so a real connection attempt shows that the
    // socket is closed as well.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", quint16(engine.port()));
    EXPECT_FALSE(probe.waitForConnected(1000));
}

TEST_F(ShortcutServer, ListensOnLoopbackOnlyAndWaitsForTheRequest)
{
    // The name lookup finds nothing here, which makes the page fall back to 陌生人.
    DeskContactEngine engine([](int) { return QString(); });
    ASSERT_TRUE(engine.startServerWithPort(0, "pavossShortcut", templatePath()));
    engine.setContactID(5);

    // A connection that says nothing gets no answer and does not use up the server.
    QTcpSocket silent;
    silent.connectToHost("127.0.0.1", quint16(engine.port()));
    ASSERT_TRUE(silent.waitForConnected(1000));
    EXPECT_FALSE(silent.waitForReadyRead(300));
    // The request line and a header are there but not the blank line that ends the head, so the
    // server must keep waiting; the single "\r\n" sent later completes it.
    silent.write("GET / HTTP/1.1\r\nHost: localhost\r\n");
    silent.flush();
    EXPECT_FALSE(silent.waitForReadyRead(300)) << "no answer before the request head is complete";
    silent.write("\r\n");
    ASSERT_TRUE(silent.waitForReadyRead(3000));
    QByteArray answer = silent.readAll();
    // The answer can arrive in pieces, so reading goes on until nothing has come for 300 ms.
    while (silent.waitForReadyRead(300))
        answer += silent.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 302 Found\r\n")) << answer.left(80).toStdString();
    EXPECT_TRUE(answer.endsWith("\r\n\r\n"));
    EXPECT_TRUE(answer.contains("\r\nContent-Length: 0\r\n"));
    EXPECT_TRUE(pageOf(answer.mid(answer.indexOf("Location: ") + 10).split('\r').first()).contains("陌生人"));

    // Every local address but loopback is refused.
    ASSERT_TRUE(engine.startServerWithPort(0, "pavossShortcut", templatePath()));
    // The loop needs the server listening again, since the answer above ended it. Otherwise every
    // address would refuse the connection for the wrong reason.
    bool someOther = false;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Only IPv4 addresses of other interfaces are tried.
        if (a.isLoopback() || a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        someOther = true;
        QTcpSocket outside;
        outside.connectToHost(a, quint16(engine.port()));
        EXPECT_FALSE(outside.waitForConnected(500)) << a.toString().toStdString();
    }
    if (!someOther)
        GTEST_LOG_(INFO) << "no address besides loopback to try";
}

TEST_F(ShortcutServer, ArgumentsAndTemplateFilling)
{
    DeskContactEngine engine([](int) { return QString(); });
    EXPECT_FALSE(engine.startServerWithPort(0, "", ""));
    // The scheme ends up inside the page, so a space or a quote in it makes the start fail. The
    // port stays 0 after both refusals.
    EXPECT_FALSE(engine.startServerWithPort(0, "bad scheme\"", templatePath()));
    EXPECT_EQ(engine.port(), 0);
    QStringList opened;
    DeskContactEngine::setUrlOpener([&](const QString& url) { opened << url; });
    engine.createDeskContactWithContactID(-999);
    EXPECT_TRUE(opened.isEmpty());

    // A name of blanks counts as no name and becomes 陌生人. Icon data that is not Base64 is replaced
    // by nothing, which leaves the empty place between the two bars and keeps the markup out of
    // the page.
    EXPECT_EQ(DeskContactEngine::fillTemplate("$USER_NAME$|$PERSON_ID$|$ICON_DATA$|$APP_SCHEME$", "app", 7,
                                              "not base64 \"><script>", "   "),
              "陌生人|7||app");
    // Each occurrence of a placeholder is filled, not just the first.
    EXPECT_EQ(DeskContactEngine::fillTemplate("$USER_NAME$ $USER_NAME$", "app", 1, "", "<i>"), "&lt;i&gt; &lt;i&gt;");
}

TEST_F(ShortcutServer, WatchdogRestartsAFailedServer)
{
    DeskContactEngine engine([](int) { return QString(); });
    // Take a port, then ask the engine for the same one: its bind fails.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(engine.startServerWithPort(holder.serverPort(), "pavossShortcut", templatePath()));
    EXPECT_TRUE(engine.socketError());
    // While holder keeps the port, each further 1000 ms adds one failed restart, so the count
    // reads 1 and then 2. Once the port is free, the next step succeeds without a call from
    // outside.
    scheduler->advance(1000);
    EXPECT_EQ(engine.startCount(), 1);
    scheduler->advance(1000);
    EXPECT_EQ(engine.startCount(), 2);
    holder.close();
    scheduler->advance(1000);
    EXPECT_FALSE(engine.socketError());
    EXPECT_EQ(engine.startCount(), 0) << "a successful start resets the count";
    EXPECT_TRUE(engine.isServing());
    engine.stopServer();
    EXPECT_FALSE(engine.isServing());
}
