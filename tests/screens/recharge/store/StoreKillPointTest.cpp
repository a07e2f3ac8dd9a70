// Purchases killed at each step: the client (a program of its own) buys a store goods from
// the demo store and is killed with SIGKILL after the payment, after the receipt is stored,
// after the send, or after the operator credited and before the answer was read; it is then
// started again until it settles. Every purchase paid at the store is credited exactly once,
// no receipt is left and no paid transaction stays unfinished. The number of purchases is
// PAVO_STORE_KILL_PURCHASES (50 by default).
#include "core_api/ApiTestSupport.h"

#include "localplatform/demo/DemoOperator.h"
#include "localplatform/demo/PackagedKeys.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <map>
#include <random>

using localplatform::DemoOperator;

namespace {

struct ClientRun {
    bool killed = false;
    int exitCode = -1;
};

ClientRun runClient(const QString& dir, DemoOperator& d, bool buy, const QString& kill)
{
    QStringList args{"--dir", dir, "--api", QString::fromStdString(d.apiUrl()), "--store",
                     QString::fromStdString(d.store()->baseUrl())};
    if (buy)
        args << "--buy";
    if (!kill.isEmpty())
        args << "--kill" << kill;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(xdg, dir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(STORE_PURCHASE_CLIENT), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::CrashExit, p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
}

TEST(StoreKillPoints, EveryPaidPurchaseIsCreditedOnceWhereverTheClientDies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string listKey;
    DemoOperator demo(localplatform::packaged_api_keys(&listKey), listKey);
    DemoOperator::Options options;
    options.sip = false;
    ASSERT_EQ(demo.start(options), "");
    const long long before = demo.payments().balanceCents();

    const int purchases = qEnvironmentVariableIntValue("PAVO_STORE_KILL_PURCHASES") > 0
                              ? qEnvironmentVariableIntValue("PAVO_STORE_KILL_PURCHASES")
                              : 50;
    const QStringList steps{"paid", "stored", "sent", "answered", ""};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::map<QString, int> kills;
    int restarts = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < purchases; ++i) {
        // Each step at least once, then at random.
        const QString kill = i < steps.size() ? steps.at(i) : steps.at(int(random() % steps.size()));
        const ClientRun first = runClient(dir.path(), demo, true, kill);
        ASSERT_EQ(first.killed, !kill.isEmpty()) << "purchase " << i << " kill " << kill.toStdString() << " seed " << seed;
        ++kills[kill];
        ClientRun again = first;
        for (int n = 0; again.killed && n < 3; ++n, ++restarts)
            again = runClient(dir.path(), demo, false, QString());
        ASSERT_EQ(again.exitCode, 0) << "purchase " << i << " kill " << kill.toStdString() << " seed " << seed;
    }

    long long sold = 0;
    for (const auto& sale : demo.store()->sales())
        sold += sale.cents;
    const auto credits = demo.storeRecharge()->credits();
    EXPECT_EQ(demo.store()->paid(), purchases);
    EXPECT_EQ(int(credits.size()), purchases);
    EXPECT_EQ(demo.payments().balanceCents() - before, sold);
    EXPECT_EQ(demo.store()->unfinished(), 0);
    int resent = 0;
    for (const auto& [id, times] : credits)
        resent += times - 1;
    std::printf("store kill points: %d purchases (%d killed: paid %d, stored %d, sent %d, answered %d), %d restarts, "
                "%d receipts sent again and not credited again, %lld ms, seed %u\n",
                purchases, purchases - kills[""], kills["paid"], kills["stored"], kills["sent"], kills["answered"],
                restarts, resent, qint64(t.elapsed()), seed);
}

} // namespace
