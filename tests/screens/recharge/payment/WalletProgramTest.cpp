// A wallet payment through the desktop: the wallet order goes to the program the desktop
// registers for "alipay:" addresses (a small fake wallet, registered in the test's private
// XDG folders), which returns to the client's scheme through the desktop's handler for it
// (registered as the client registers itself); the return is read by the order object.
#include "screens/recharge/RechargeTestSupport.h"

#include "platform/UrlSchemeHandler.h"
#include "platform/WalletService.h"
#include "screens/recharge/payment/AlixPayOb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace recharge_test;

namespace {

// An order goes out through pay to the registered wallet program, which writes what it received to
// log as JSON and opens the return address; the recorder appends that address to returned. These
// are separate processes, so walletSaw and returnURL wait for a line in those files. The test then
// hands the address to AlixPayOb itself. The partner's key pair covers the order and the wallet's
// pair covers the return.
class WalletProgramTest : public ::testing::Test {
protected:
    // privateDesktop has to come first, since the handlers are registered in the folders it sets
    // up. No wallet is registered here: a test that wants one calls registerWallet, and the others
    // run without.
    void SetUp() override
    {
        privateDesktop();
        WalletService::install(nullptr);  // the desktop's
        partner = makeKeyPair();
        wallet = makeKeyPair();
        ASSERT_FALSE(wallet.privatePem.isEmpty());
        log = dir.filePath("wallet.log");
        returned = dir.filePath("returned.txt");
        // The client's own scheme goes to a recorder in its place.
        const QString recorder =
            writeFile(dir.filePath("client.sh"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + returned.toUtf8() + "'\n", true);
        QString why;
        ASSERT_TRUE(UrlSchemeHandler::install(recorder, {"pavo"}, &why)) << why.toStdString();
    }

    // extra is put on the fake wallet's command line before the address, for instance "--status
    // 6001" for a payment that does not finish.
    void registerWallet(const QString& extra = {})
    {
        // Each side gets only what it needs: the wallet checks orders with the partner's public
        // key and signs its returns with its own private key.
        const QString pk = writeFile(dir.filePath("partner.pem"), partner.publicPem.toLatin1());
        const QString wk = writeFile(dir.filePath("wallet.pem"), wallet.privatePem.toLatin1());
        // arg fills only the numbered places, so "%u" stays for the desktop, which puts the opened
        // address there. The quotes keep paths with spaces whole.
        const QString exec = QString("\"%1\" --log \"%2\" --partner-key \"%3\" --wallet-key \"%4\" %5 %u")
                                 .arg(pavo::test::helperProgram("fake_wallet"), log, pk, wk, extra);
        writeFile(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/fake-wallet.desktop",
                  ("[Desktop Entry]\nType=Application\nName=Fake wallet\nExec=" + exec +
                   "\nMimeType=x-scheme-handler/alipay;\n")
                      .toUtf8());
    }

    // The answer is 0 when the wallet was started, 1 when there is no usable wallet and 2 when the
    // order could not be signed.
    int pay(AlixPayOb& ob, const QString& privateKey)
    {
        return ob.requestAlixPay("30", "pavo", "T1", "http://127.0.0.1:9/notify/wallet", privateKey, "pay@example.com",
                                 "2088");
    }

    // If no line comes in time the text is empty and so is the object, which the caller has to
    // check before reading fields.
    QJsonObject walletSaw() { return QJsonDocument::fromJson(waitForLine(log).trimmed()).object(); }
    QString returnURL() { return QString::fromUtf8(waitForLine(returned).trimmed()); }

    QTemporaryDir dir;
    KeyPair partner, wallet;
    QString log, returned;
};

} // namespace

TEST_F(WalletProgramTest, TheSignedOrderReachesTheWalletAndItsReturnIsVerified)
{
    registerWallet();
    AlixPayOb ob;
    ASSERT_EQ(pay(ob, partner.privatePem), 0);
    const QJsonObject saw = walletSaw();
    ASSERT_FALSE(saw.isEmpty());
    // The wallet's own verdict, reached with the partner's public key, so it covers the order as
    // it arrived through the desktop.
    EXPECT_TRUE(saw["signature_ok"].toBool());
    EXPECT_EQ(saw["scheme"].toString(), "pavo");
    const QJsonObject f = saw["fields"].toObject();
    EXPECT_EQ(f["out_trade_no"].toString(), "T1");
    EXPECT_EQ(f["subject"].toString(), QString::fromUtf8("充值"));
    // The body is the subject with the amount behind it: "充值" and "30" give "充值30".
    EXPECT_EQ(f["body"].toString(), QString::fromUtf8("充值30"));
    EXPECT_EQ(f["total_fee"].toString(), "30");
    EXPECT_EQ(f["partner"].toString(), "2088");
    EXPECT_EQ(f["seller_id"].toString(), "pay@example.com");
    EXPECT_EQ(f["notify_url"].toString(), "http://127.0.0.1:9/notify/wallet");
    EXPECT_EQ(f["sign_type"].toString(), "RSA");

    const QString url = returnURL();
    ASSERT_TRUE(url.startsWith("pavo://safepay/")) << url.toStdString();
    // One address is read with two keys: the wallet's verifies it, and the partner's gives the
    // signature error. An address that is no wallet return gives an empty text.
    EXPECT_EQ(ob.handleOpenAppWithURL(url, wallet.publicPem), QString::fromUtf8(AlixPayOb::kVerifiedText));
    EXPECT_EQ(ob.handleOpenAppWithURL(url, partner.publicPem), QString::fromUtf8(AlixPayOb::kSignErrorText));
    EXPECT_EQ(ob.handleOpenAppWithURL("pavo://inline?param=%7B%7D", wallet.publicPem), QString(""));
}

TEST_F(WalletProgramTest, AnUnfinishedPaymentAnswersTheWalletsMessage)
{
    registerWallet("--status 6001");
    AlixPayOb ob;
    // The key is passed as bare base64 here and as PEM in the other tests; both forms sign.
    ASSERT_EQ(pay(ob, partner.privateBase64()), 0);
    EXPECT_EQ(ob.handleOpenAppWithURL(returnURL(), wallet.publicPem), QString::fromUtf8("订单支付失败"));
}

TEST_F(WalletProgramTest, WithoutAWalletProgramTheAnswerIsOne)
{
    AlixPayOb ob;
    EXPECT_EQ(pay(ob, partner.privatePem), 1);
    // A wallet whose program is gone counts as none.
    writeFile(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/gone-wallet.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/wallet %u\n"
              "MimeType=x-scheme-handler/alipay;\n");
    // A desktop entry alone is not enough: the program named in Exec has to exist too.
    EXPECT_EQ(pay(ob, partner.privatePem), 1);
}

TEST_F(WalletProgramTest, AnOrderThatCannotBeSignedIsRefusedAndTheWalletNotStarted)
{
    registerWallet();
    AlixPayOb ob;
    // A wallet is registered, so the refusal comes from the key and not from a missing program.
    EXPECT_EQ(pay(ob, "PLACEHOLDER-alipay-private-key-not-real"), 2);
    // That nothing was started can only be shown by waiting, here for a short bound.
    EXPECT_TRUE(waitForLine(log, 300).isEmpty());
}
