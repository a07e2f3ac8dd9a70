// The modem layer against a fake ModemManager on a bus of the test's own: the SIM's
// operator codes as the device's SIM, a machine without a modem or without a SIM, and SMS
// made and sent from the modem (also through the SMS service and its composer's path).
#include "platform/DeviceInfo.h"
#include "platform/MessageComposer.h"
#include "platform/ModemManager.h"
#include "platform/Scheduler.h"
#include "support/FakeModemManager.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QUuid>

#include <gtest/gtest.h>

using pavo::test::FakeModemManager;
using pavo::test::PrivateSessionBus;

namespace {

// Holds a private bus and the name of a connection to it. Tests put the fake service on the bus by
// address and give ModemManager the connection's name. GoogleTest builds a new fixture for each
// test, so neither is shared.
class ModemManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs.
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(QDBusConnection::connectToBus(bus.address(), client).isConnected());
    }
    void TearDown() override
    {
        // The installed manager is global and would outlast the test. It is dropped before the
        // connection it was given by name is closed.
        ModemManager::install(nullptr);
        QDBusConnection::disconnectFromBus(client);
    }

    bool pump(const std::function<bool()>& done)
    {
        // Replies from the bus are handled in the Qt event loop, so a test waits by running
        // events; a plain sleep would hold them up.
        return pavo::test::pumpEventsUntil(done, [] {});
    }

    PrivateSessionBus bus;
    // Qt keeps connections by name for the whole process; a fresh UUID keeps a test from picking
    // up the connection of an earlier one.
    QString client = QStringLiteral("modem-client-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(ModemManagerTest, TheSimsOperatorIdentifierIsTheDevicesSim)
{
    // The first three digits are the country code and the remaining two or three the network code:
    // "310260" gives 310 and 260, "46000" gives 460 and 00. Both stay text, so leading zeros
    // survive.
    struct Case {
        const char* operatorId;
        std::optional<SimInfo> sim;
    } cases[] = {
        {"46000", SimInfo{"460", "00"}},
        {"46001", SimInfo{"460", "01"}},
        {"310260", SimInfo{"310", "260"}},
        {"", std::nullopt},  // a modem without a SIM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operatorId);
        FakeModemManager fake(bus.address(), QString::fromLatin1(c.operatorId));
        ASSERT_TRUE(fake.registered());
        // A new manager for each case, so that nothing read from the previous fake can answer for
        // this one.
        auto modems = std::make_shared<ModemManager>(client);
        ModemManager::install(modems);
        const auto modem = modems->modem();
        ASSERT_TRUE(modem.has_value());
        EXPECT_EQ(modem->name, "Pavo LTE X1");
        EXPECT_TRUE(modem->canMessage);
        // LinuxDeviceInfo is handed no manager here; it has to find the installed one.
        const auto sim = LinuxDeviceInfo().sim();
        // Ends the test on a mismatch, so below, c.sim has a value whenever sim does.
        ASSERT_EQ(sim.has_value(), c.sim.has_value());
        if (sim) {
            EXPECT_EQ(sim->mobileCountryCode, c.sim->mobileCountryCode);
            EXPECT_EQ(sim->mobileNetworkCode, c.sim->mobileNetworkCode);
        }
    }
}

TEST_F(ModemManagerTest, NoModemManagerAndNoBusMeanNoSimAndNoSending)
{
    ModemManager nobody(client);  // the bus runs, ModemManager does not
    EXPECT_FALSE(nobody.modem().has_value());
    EXPECT_FALSE(nobody.sim().has_value());
    ModemManager noBus(QStringLiteral("a-connection-that-was-never-made"));
    EXPECT_FALSE(noBus.sim().has_value());
    // The starting values are the opposite of what is expected, so both must be changed by the
    // callback.
    bool called = false, sent = true;
    noBus.sendSms("10086", "x", [&](bool ok, const QString&) {
        called = true;
        sent = ok;
    });
    // No events are run in between: without a bus the callback has to come before sendSms returns.
    EXPECT_TRUE(called);
    EXPECT_FALSE(sent);
    // Four digits are too few for a country and a network code; the next identifier is long enough
    // but contains a letter.
    EXPECT_FALSE(ModemManager::simOfOperatorIdentifier("4600").has_value());
    EXPECT_FALSE(ModemManager::simOfOperatorIdentifier("46a00").has_value());
}

TEST_F(ModemManagerTest, AnSmsIsMadeAndSentFromTheModemAndAFailureIsReported)
{
    FakeModemManager fake(bus.address(), "46000");
    ASSERT_TRUE(fake.registered());
    ModemManager modems(client);
    int answers = 0;
    bool sent = false;
    modems.sendSms("10658888", "S17650000001234", [&](bool ok, const QString&) {
        ++answers;
        sent = ok;
    });
    // The callback writes to locals by reference, so the test waits for it before going on.
    ASSERT_TRUE(pump([&] { return answers > 0; }));
    EXPECT_TRUE(sent);
    ASSERT_EQ(fake.messages().size(), 1u);
    EXPECT_EQ(fake.messages()[0].number, "10658888");
    EXPECT_EQ(fake.messages()[0].text, "S17650000001234");
    EXPECT_TRUE(fake.messages()[0].sent);

    fake.setSendFails(true);
    QString why;
    modems.sendSms("10658888", "again", [&](bool ok, const QString& error) {
        ++answers;
        sent = ok;
        why = error;
    });
    // The first send has already counted one answer, so this waits for the second.
    ASSERT_TRUE(pump([&] { return answers > 1; }));
    EXPECT_FALSE(sent);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(answers, 2);
}

TEST_F(ModemManagerTest, TheSmsServiceSendsFromTheModemToEachRecipient)
{
    FakeModemManager fake(bus.address(), "46000");
    ASSERT_TRUE(fake.registered());
    ModemManager::install(std::make_shared<ModemManager>(client));
    DesktopMessageComposer composer;
    EXPECT_EQ(composer.modemName(), "Pavo LTE X1");
    // Empty until the callback comes, which tells "no answer yet" from "answered with a failure".
    std::optional<bool> sent;
    composer.sendThroughModem({{"106 5888-8", "10086"}, "S1"}, [&](bool ok, const QString&) { sent = ok; });
    ASSERT_TRUE(pump([&] { return sent.has_value(); }));
    EXPECT_TRUE(*sent);
    const auto sms = fake.messages();
    // The wait ended at the first answer, so both messages must have been made by then, one per
    // recipient and in the order given. "106 5888-8" arrives as 10658888, cleaned as for an sms
    // address.
    ASSERT_EQ(sms.size(), 2u);
    EXPECT_EQ(sms[0].number, "10658888");
    EXPECT_EQ(sms[1].number, "10086");
}
