// The wallet kit: the order text reads back, signatures made with one key form check only
// against its pair and only for the text signed, and the wallet's return reads back.
#include "RechargeTestSupport.h"

#include "platform/WalletService.h"

#include <gtest/gtest.h>

using namespace recharge_test;

// The text is written by description() and read by fieldsOf(), so each compared field passes
// through both, and the opening check pins the order of the first four fields.
TEST(WalletKit, TheOrderTextReadsBackEveryField)
{
    WalletOrder o;
    o.partner = "2088";
    o.seller = "pay@example.com";
    o.tradeNO = "T1";
    o.productName = QString::fromUtf8("充值");
    o.productDescription = QString::fromUtf8("充值30");
    o.amount = "30";
    // The address holds the order text's own marks (=, & and double quotes) and a percent escape.
    // A reader that split at every & or decoded %22 would fail the comparison with notifyURL
    // below.
    o.notifyURL = "http://127.0.0.1:1/notify?a=1&b=\"2\"&c=%22";
    const QString text = o.description();
    EXPECT_TRUE(text.startsWith("partner=\"2088\"&seller_id=\"pay@example.com\"&out_trade_no=\"T1\"&subject=\"充值\""))
        << text.toStdString();
    const auto f = WalletOrder::fieldsOf(text);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->value("out_trade_no").toString(), "T1");
    EXPECT_EQ(f->value("subject").toString(), QString::fromUtf8("充值"));
    EXPECT_EQ(f->value("body").toString(), QString::fromUtf8("充值30"));
    EXPECT_EQ(f->value("total_fee").toString(), "30");
    EXPECT_EQ(f->value("notify_url").toString(), o.notifyURL);

    // Refused as a whole, with no partial map: empty text, a value without quotes, two fields with
    // no & between them, and a quote left open.
    for (const char* broken : {"", "partner=2088", "a=\"1\"b=\"2\"", "a=\"1"})
        EXPECT_FALSE(WalletOrder::fieldsOf(broken)) << broken;
}

// Each case signs its own text but checks the signature against the shared one, so "another text"
// fails by its added field alone, with the right key pair.
TEST(WalletKit, ASignatureChecksOnlyAgainstItsKeyAndItsText)
{
    const KeyPair partner = makeKeyPair(), other = makeKeyPair();
    ASSERT_FALSE(partner.privatePem.isEmpty());
    const QString text = QString::fromUtf8("out_trade_no=\"T1\"&subject=\"充值\"");
    struct Case {
        const char* what;
        QString signingKey, text, checkKey;
        bool valid;
    } cases[] = {
        {"PEM keys", partner.privatePem, text, partner.publicPem, true},
        {"bare base64 keys", partner.privateBase64(), text, partner.publicBase64(), true},
        {"another public key", partner.privatePem, text, other.publicPem, false},
        {"another text", partner.privatePem, text + "&x=\"1\"", partner.publicPem, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sig = WalletCrypto::sign(c.text, c.signingKey);
        // Without this stop, a failed signing would let the two cases that expect false pass for
        // the wrong reason.
        ASSERT_FALSE(sig.isEmpty());
        EXPECT_EQ(WalletCrypto::verify(text, sig, c.checkKey), c.valid);
    }
    // Signing answers a null string both for text that is no key and for the public half of a
    // pair.
    EXPECT_TRUE(WalletCrypto::sign(text, "PLACEHOLDER-alipay-private-key-not-real").isNull());
    EXPECT_TRUE(WalletCrypto::sign(text, partner.publicPem).isNull());
    EXPECT_FALSE(WalletCrypto::verify(text, "", partner.publicPem));
    EXPECT_FALSE(WalletCrypto::verify(text, "bm90IGEgc2lnbmF0dXJl", partner.publicPem));
}

TEST(WalletKit, TheWalletsAddressesReadBack)
{
    WalletResult r;
    r.statusCode = 6001;
    r.statusMessage = QString::fromUtf8("用户中途取消");
    // Quotes, & and = here, and + / = in the signature, have meanings of their own in a URL, so
    // they come back equal only if they are escaped on the way out.
    r.resultString = "a=\"1\"&success=\"true\"";
    r.signString = "c2ln+/=";
    const QString url = r.returnURL("pavo");
    EXPECT_TRUE(url.startsWith("pavo://safepay/?%7B")) << url.toStdString();
    const auto back = WalletResult::fromReturnURL(url);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->statusCode, 6001);
    EXPECT_EQ(back->statusMessage, r.statusMessage);
    EXPECT_EQ(back->resultString, r.resultString);
    EXPECT_EQ(back->signString, r.signString);
    // In turn: another host, no JSON, an object without fields, an array ([1]), an empty address
    // and one without a scheme.
    for (const char* notOne : {"pavo://inline?param=%7B%7D", "pavo://safepay/?not-json", "pavo://safepay/?%7B%7D",
                               "pavo://safepay/?%5B1%5D", "", "safepay"})
        EXPECT_FALSE(WalletResult::fromReturnURL(notOne)) << notOne;

    const QString wallet = WalletService::walletURL("a=\"1\"&sign=\"x\"", "pavo");
    EXPECT_TRUE(wallet.startsWith("alipay://alipayclient/?")) << wallet.toStdString();
    const auto payment = WalletService::paymentOfWalletURL(wallet);
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->first, "a=\"1\"&sign=\"x\"");
    EXPECT_EQ(payment->second, "pavo");
}
