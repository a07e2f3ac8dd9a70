/*
 * Runs the voice proxy selector against real UDP sockets on loopback and checks which proxy it
 * stores and when it gives up the current registration. A test binds its fake proxies first,
 * because the system picks their ports, then writes the host and port lists to the test settings
 * and starts a round, which probes every host and port pair. A probe wins by completing five
 * exchanges, and the first to do so ends the choice. Datagrams are handled only while the event
 * loop is pumped, so results are waited for with spinUntil(). The fake account records what the
 * selector asks of the registration.
 */
#include "call/SelectVPSController.h"
#include "call/VoiceAccount.h"
#include "core/SettingKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSettings.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A voice proxy on loopback that answers the first `answers` datagrams it gets.
class FakeProxy {
public:
    FakeProxy(const QString& address, quint16 port, int answers, int delayMs = 0) : answers_(answers)
    {
        ok = socket_.bind(QHostAddress(address), port);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this, delayMs] {
            // Drains the whole queue, since one readyRead can stand for several datagrams and Qt
            // does not signal again for those left unread.
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                received.push_back(QString::fromUtf8(d.data()));
                senderPort = quint16(d.senderPort());
                // The count is tested before it is lowered: with answers = 4 the first four
                // datagrams see 4, 3, 2 and 1 and are answered, the fifth sees 0 and is recorded
                // but gets no reply.
                if (answers_-- <= 0)
                    continue;
                // Address and port are copied because the datagram is gone by the time a delayed
                // reply is sent.
                const QHostAddress to = d.senderAddress();
                const quint16 toPort = quint16(d.senderPort());
                if (delayMs == 0)
                    socket_.writeDatagram("ok", to, toPort);
                else
                    QTimer::singleShot(delayMs, &socket_, [this, to, toPort] { socket_.writeDatagram("ok", to, toPort); });
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    QUdpSocket& socket() { return socket_; }
    bool ok = false;
    std::vector<QString> received;
    quint16 senderPort = 0;

private:
    QUdpSocket socket_;
    int answers_;
};

class FakeAccount : public VoiceAccount {
public:
    bool sp_is_registered() override { return registered; }
    bool sp_unregister() override
    {
        ++unregisters;
        registered = false;
        return true;
    }
    bool isCallInProgress() override { return calling; }
    // Only stores the function; it runs when a test calls it from pending, which lets the test
    // decide when the call ends.
    void afterCurrentCall(std::function<void()> fn) override { pending.push_back(std::move(fn)); }

    bool registered = false;
    bool calling = false;
    int unregisters = 0;
    std::vector<std::function<void()>> pending;
};

bool spinUntil(const std::function<bool()>& done, int ms = 5000) { return pavo::test::pumpEventsUntil(done, ms); }

class SelectVPSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pavo::test::useSettingsIn(dir.path());
        selector.setVoiceAccount(&account);
    }
    void TearDown() override { pavo::test::dropSettings(); }

    void configure(const QVariantList& hosts, const QVariantList& ports)
    {
        settings::vpsHostArray.setValue(hosts);
        settings::vpsPortArray.setValue(ports);
    }

    QTemporaryDir dir;
    // Declared before the selector, which is given a pointer to it, so that it is destroyed after
    // the selector.
    FakeAccount account;
    SelectVPSController selector;
};

} // namespace

TEST_F(SelectVPSTest, SixProbesOneWinnerStoredOnce)
{
    std::vector<std::unique_ptr<FakeProxy>> proxies;
    QVariantList ports;
    for (int i = 0; i < 3; ++i) {
        proxies.push_back(std::make_unique<FakeProxy>("127.0.0.1", 0, 100));
        ports.append(proxies.back()->port());
    }
    // The second host reuses the ports that the system chose for the first, so all 2 x 3 = 6 pairs
    // have a proxy that answers and every probe can complete.
    for (int i = 0; i < 3; ++i)
        proxies.push_back(std::make_unique<FakeProxy>("127.0.0.2", quint16(ports[i].toInt()), 100));
    for (auto& p : proxies)
        ASSERT_TRUE(p->ok);
    configure({"127.0.0.1", "127.0.0.2"}, ports);
    account.registered = true;

    selector.handleSelectOptimalVPS();
    EXPECT_EQ(selector.probeCount(), 6);
    ASSERT_TRUE(spinUntil([&] {
        int done = 0;
        for (auto& p : proxies)
            done += p->received.size() == 5;
        return done == 6;
    }));
    ASSERT_TRUE(spinUntil([&] { return selector.completedProbes() == 6; }));

    EXPECT_TRUE(selector.found());
    // All six probes completed, yet the registration was dropped once: the later finishers change
    // nothing.
    EXPECT_EQ(account.unregisters, 1);
    const QString ip = settings::directCallVoip.value();
    const QString port = settings::directCallPort.value();
    EXPECT_TRUE(ip == "127.0.0.1" || ip == "127.0.0.2") << qPrintable(ip);
    EXPECT_TRUE(ports.contains(port.toInt())) << qPrintable(port);
    // Every probe sent exactly "pong 0" .. "pong 4".
    for (auto& p : proxies)
        EXPECT_EQ(p->received, (std::vector<QString>{"pong 0", "pong 1", "pong 2", "pong 3", "pong 4"}));
}

TEST_F(SelectVPSTest, TheFastestOfThreeRespondersIsStored)
{
    // Replies come back after 60, 0 and 25 ms: five exchanges take about 300, 0 and 125 ms.
    FakeProxy slow("127.0.0.1", 0, 100, 60), fast("127.0.0.2", 0, 100, 0), middle("127.0.0.3", 0, 100, 25);
    ASSERT_TRUE(slow.ok && fast.ok && middle.ok);
    // One host each, every host on the same three ports, so that each pair is a real responder
    // or an unanswered port.
    configure({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, {int(slow.port()), int(fast.port()), int(middle.port())});
    selector.handleSelectOptimalVPS();
    // 3 hosts x 3 ports make 9 probes, but only the three pairs with a bound proxy can complete,
    // which is why the last wait is for 3 and not 9.
    EXPECT_EQ(selector.probeCount(), 9);
    ASSERT_TRUE(spinUntil([&] { return selector.found(); }));
    EXPECT_EQ(settings::directCallVoip.value(), "127.0.0.2");
    EXPECT_EQ(settings::directCallPort.value(), QString::number(fast.port()));
    // The slower ones complete later and change nothing.
    ASSERT_TRUE(spinUntil([&] { return selector.completedProbes() == 3; }));
    EXPECT_EQ(settings::directCallVoip.value(), "127.0.0.2");
}

TEST_F(SelectVPSTest, AProxyAnsweringFourTimesNeverWins)
{
    FakeProxy four("127.0.0.1", 0, 4);
    configure({"127.0.0.1"}, {QString::number(four.port())});
    // A value stored beforehand shows that a round without a winner leaves the earlier choice in
    // place.
    settings::directCallVoip.setValue("10.0.0.9");
    selector.handleSelectOptimalVPS();
    // The fifth datagram goes unanswered: the probe has nothing more to wait for.
    ASSERT_TRUE(spinUntil([&] { return four.received.size() == 5; }));
    EXPECT_FALSE(selector.found());
    EXPECT_EQ(settings::directCallVoip.value(), "10.0.0.9");
}

TEST_F(SelectVPSTest, TextAndNumberPortsStoreTheSameText)
{
    for (const bool asText : {true, false}) {
        FakeProxy proxy("127.0.0.1", 0, 100);
        // The text form has a leading space, which must be gone from the stored port for both
        // forms to give the same text.
        configure({"127.0.0.1"}, {asText ? QVariant(QString(" %1").arg(proxy.port())) : QVariant(int(proxy.port()))});
        selector.handleSelectOptimalVPS();
        ASSERT_TRUE(spinUntil([&] { return selector.found(); }));
        EXPECT_EQ(settings::directCallPort.value(), QString::number(proxy.port()));
        EXPECT_EQ(account.unregisters, 0);  // not registered: only the settings change
    }
}

TEST_F(SelectVPSTest, RepliesFromAnotherSenderDoNotCount)
{
    // The probed proxy is silent; a third party answers the probe's socket directly.
    FakeProxy silent("127.0.0.1", 0, 0);
    configure({"127.0.0.1"}, {int(silent.port())});
    selector.handleSelectOptimalVPS();
    ASSERT_TRUE(spinUntil([&] { return silent.received.size() == 1; }));
    QUdpSocket spoofer;
    ASSERT_TRUE(spoofer.bind(QHostAddress("127.0.0.1"), 0));
    // Ten replies are more than the five a probe needs, so it would complete if they counted. They
    // come from the proxy's address but another port, so the port has to be compared too.
    for (int i = 0; i < 10; ++i)
        spoofer.writeDatagram("ok", QHostAddress("127.0.0.1"), silent.senderPort);
    // Then the proxy's own answer: once the probe has sent again for it, it has read the
    // third party's datagrams before it, and none of them counted.
    silent.socket().writeDatagram("ok", QHostAddress("127.0.0.1"), silent.senderPort);
    ASSERT_TRUE(spinUntil([&] { return silent.received.size() >= 2; }));
    // Exactly one step forward, from "pong 0" to "pong 1": of the eleven replies only the proxy's
    // own was accepted.
    EXPECT_EQ(silent.received, (std::vector<QString>{"pong 0", "pong 1"}));
    EXPECT_FALSE(selector.found());
}

TEST_F(SelectVPSTest, AFasterProxyDuringACallUnregistersOnlyAfterTheCall)
{
    FakeProxy proxy("127.0.0.1", 0, 100);
    configure({"127.0.0.1"}, {int(proxy.port())});
    account.registered = true;
    account.calling = true;
    selector.handleSelectOptimalVPS();
    ASSERT_TRUE(spinUntil([&] { return selector.found(); }));
    EXPECT_EQ(account.unregisters, 0);
    ASSERT_EQ(account.pending.size(), 1u);
    // The registration is still in place here; the call is marked as over before the stored
    // function runs, as it would be at a real call's end.
    account.calling = false;
    account.pending[0]();
    EXPECT_EQ(account.unregisters, 1);
}

TEST_F(SelectVPSTest, EmptyListsStartNothingAndANewRoundEndsTheOld)
{
    configure({}, {5060});
    selector.handleSelectOptimalVPS();
    EXPECT_EQ(selector.probeCount(), 0);

    FakeProxy quiet("127.0.0.1", 0, 0);
    // The same port listed twice gives two probes, so duplicates are not merged. The next round
    // has one pair and the count becomes 1, not 3, because the old probes are dropped.
    configure({"127.0.0.1"}, {int(quiet.port()), int(quiet.port())});
    selector.handleSelectOptimalVPS();
    EXPECT_EQ(selector.probeCount(), 2);
    configure({"127.0.0.1"}, {int(quiet.port())});
    selector.handleSelectOptimalVPS();
    EXPECT_EQ(selector.probeCount(), 1);
}
