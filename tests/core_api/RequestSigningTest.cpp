// The wire form of a request and its signature, checked against the loopback server's
// own implementation of the signing rules.
#include "ApiTestSupport.h"

#include "core/NetPhoneServerController.h"
#include "core/SettingKeys.h"
#include "core/make_request_sign.h"

#include <QRegularExpression>

using namespace pavo::test;

namespace {

// Splits before decoding, so an escaped separator inside a value cannot break a pair: data=a%3D1
// gives the name data with the value a=1. The map sorts by name, so the order on the wire is lost
// here.
std::map<std::string, std::string> formOf(const QByteArray& body)
{
    std::map<std::string, std::string> out;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        out[TestApiServer::urlDecode(pair.left(eq).toStdString())] =
            TestApiServer::urlDecode(pair.mid(eq + 1).toStdString());
    }
    return out;
}

// Keeps the names in the order they have on the wire, which formOf cannot show.
QStringList namesOf(const QByteArray& body)
{
    QStringList names;
    for (const QByteArray& pair : body.split('&'))
        names << QString::fromLatin1(pair.left(pair.indexOf('=')));
    return names;
}

class RequestSigningTest : public ApiTest {
protected:
    // Uses a new controller for each body, so nothing carries over except the stored settings. A
    // null text leaves "data" out of the input altogether, whereas an empty one passes it as an
    // empty field. signedText, when given, receives the text the signature was made from.
    QByteArray build(int type, const QString& data, QString* signedText = nullptr)
    {
        NetPhoneServerController c;
        c.requestHttpServer(2 /* neither POST nor GET: only the type is kept */, type, {});
        QVariantMap info;
        if (!data.isNull())
            info.insert("data", data);
        return c.buildPostRequestData(info, signedText);
    }
};

} // namespace

// One signing setup. Mode, key index and token go to both the client's settings and the server;
// authType is what the client is expected to choose from the login state and the request type.
struct SignCase {
    const char* name;
    int mode;
    int keyIndex;
    const char* token;
    bool loggedIn;
    int type;
    const char* authType;
};

// The server recomputes the signature from the decoded form, so a match covers the choice of key,
// the escaping and the order of the fields together. Indexes 0, 14 and -7 lie outside the key
// table and must fall back to the same default on both sides.
TEST_F(RequestSigningTest, SignatureOfEveryModeMatchesTheServer)
{
    const SignCase cases[] = {
        {"key mode 1, logged out", 1, 1, "", false, 11, "key"},
        {"mode 1 with a token", 1, 1, "tok-3f9a", false, 11, "key"},
        {"mode 2 enciphers with the key", 2, 5, "", false, 11, "key"},
        {"mode 2 enciphers with the token", 2, 5, "a-much-longer-token-than-any-table-key-0123456789", false, 11, "key"},
        {"account mode", 1, 3, "", true, 11, "uid"},
        {"account mode 2 with token", 2, 13, "tk", true, 35, "uid"},
        {"index 0 takes the default key", 1, 0, "", false, 11, "key"},
        {"index 14 takes the default key", 1, 14, "", false, 11, "key"},
        {"negative index takes the default key", 2, -7, "", false, 11, "key"},
        {"login signs with the key even logged in", 1, 1, "", true, 7, "key"},
        {"default configuration signs with the key", 1, 1, "", true, 23, "key"},
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.name);
        seed(settings::agwAnType.key(), QString::number(c.mode));
        seed(settings::agwKnType.key(), QString::number(c.keyIndex));
        seed(settings::agwTkType.key(), c.token);
        if (c.loggedIn)
            login("100200", "pässwörd&1");
        else {
            // The account is cleared explicitly because the settings last from one case to the
            // next: the account cases are followed by logged-out ones, which would otherwise still
            // sign with the uid.
            settings::accountId.setValue("");
            settings::accountPassword.setValue("");
        }
        server->setSigning(c.mode, c.keyIndex, c.token);
        // The data holds separators and an already escaped %26. It must come back from decoding
        // exactly as it was signed, or the server would compute another signature.
        const QByteArray body = build(c.type, "account=13800138000&passwd=x%26y");
        const auto form = formOf(body);
        EXPECT_EQ(form.at("auth_type"), c.authType);
        // An MD5 digest written in hexadecimal has 32 characters, in both signing modes.
        EXPECT_EQ(form.at("sign").size(), 32u);
        EXPECT_EQ(form.at("sign"), server->expectedSignature(form));
    }
}

TEST_F(RequestSigningTest, ModesOtherThanOneAndTwoSendAnEmptySignature)
{
    // The sign field stays in the body with no value, so the set of fields on the wire does not
    // depend on the mode.
    for (int mode : {0, 3, -1}) {
        seed(settings::agwAnType.key(), QString::number(mode));
        const QByteArray body = build(11, "");
        EXPECT_TRUE(body.contains("&sign=&auth_type=key&")) << body.constData();
    }
}

TEST_F(RequestSigningTest, TokenChangesTheSignatureAndTheKeyStandsInForAnEmptyOne)
{
    // The signed text joins the name=value pairs in name order without any separator, so "key"
    // runs straight into "data=".
    const QByteArray text = "auth_type=keydata=a=1pv=iphone-appts=1700000000v=2.4.1";
    // The arguments are text, token, mode and key index. Indexes count from 1, so index 4 stands
    // for signKeys[3], the key used in the calculations below.
    const QString withoutToken = make_request_sign(text, "", 1, 4);
    const QString withToken = make_request_sign(text, "tok", 1, 4);
    const QString withKeyAsToken = make_request_sign(text, QByteArray::fromStdString(keys.signKeys[3]), 1, 4);
    EXPECT_NE(withoutToken, withToken);
    EXPECT_EQ(withoutToken, withKeyAsToken);
    // mode 1 by hand: md5(md5(text + K) + K)
    const std::string k = keys.signKeys[3];
    EXPECT_EQ(withoutToken.toStdString(),
              TestApiServer::md5Hex(TestApiServer::md5Hex(text.toStdString() + k) + k));
    // mode 2 with a token: RC4 under the token, the table key appended before hashing
    EXPECT_EQ(make_request_sign(text, "tok", 2, 4).toStdString(),
              TestApiServer::md5Hex(TestApiServer::rc4(text.toStdString(), "tok") + k));
    // A mode outside 1 and 2 gives an empty signature and not an error.
    EXPECT_EQ(make_request_sign(text, "", 7, 4), QString(""));
}

TEST_F(RequestSigningTest, BodyCarriesEveryFieldInOrderAndSignsOnlyTheNonEmpty)
{
    QString signedText;
    // No data is passed in and nobody is logged in, yet both fields still appear in the body,
    // empty. They are left out of the signed text, which has to follow the same rule as the
    // server.
    const QByteArray body = build(11, QString(), &signedText);
    EXPECT_EQ(namesOf(body), (QStringList{"pv", "v", "ts", "nonce", "invitedby", "invitedway", "sign", "auth_type",
                                          "data", "uid"}));
    EXPECT_TRUE(body.contains("&invitedby=&"));
    EXPECT_TRUE(body.contains("&data=&uid="));
    EXPECT_TRUE(body.endsWith("&uid="));
    EXPECT_TRUE(signedText.startsWith("auth_type=key"));
    EXPECT_FALSE(signedText.contains("data="));
    EXPECT_FALSE(signedText.contains("invitedby="));
    EXPECT_FALSE(signedText.contains("uid="));
    EXPECT_TRUE(signedText.endsWith("v=2.4.1"));

    // Logging in and setting an invite number fill the fields that were empty above, so the second
    // text shows the complete name order.
    login("77", "pw");
    settings::inviteNumber.setValue("inv9");
    build(11, "flag=1", &signedText);
    // With all fields: auth_type, data, invitedby, invitedway, nonce, pv, ts, uid, v.
    const QRegularExpression order("^auth_type=uiddata=flag=1invitedby=inv9invitedway=adnonce=[0-9]+"
                                   "pv=iphone-appts=[0-9]+uid=77v=2\\.4\\.1$");
    EXPECT_TRUE(order.match(signedText).hasMatch()) << signedText.toStdString();
}

TEST_F(RequestSigningTest, NonceIsTheTimestampFollowedByUpToFiveDigits)
{
    // The digits after the timestamp vary, so a single body would show just one length; twenty
    // give different lengths a chance to appear.
    for (int i = 0; i < 20; ++i) {
        const auto form = formOf(build(11, ""));
        const std::string& ts = form.at("ts");
        const std::string& nonce = form.at("nonce");
        ASSERT_EQ(nonce.compare(0, ts.size(), ts), 0);
        // The check above also rules out a nonce shorter than the timestamp, so this unsigned
        // subtraction cannot wrap. With ts 1700000000 and nonce 1700000000123 it gives 3.
        const size_t extra = nonce.size() - ts.size();
        EXPECT_GE(extra, 1u);
        EXPECT_LE(extra, 5u);
    }
}

// Escaping works on the UTF-8 bytes, with upper-case digits. A space becomes %20 and not a plus
// sign, and the percent sign is escaped too, so %41 turns into %2541 and decodes back to the same
// text. The plain apostrophe stays, while the typographic one becomes three escaped bytes.
TEST(FormEscaping, OnlyUnreservedCharactersAndTheApostropheStay)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"AZaz09-_.~'", "AZaz09-_.~'"},
        {"a b+c", "a%20b%2Bc"},
        {":/?#[]@!$&()*+,;=", "%3A%2F%3F%23%5B%5D%40%21%24%26%28%29%2A%2B%2C%3B%3D"},
        {"\xE2\x80\x99", "%E2%80%99"},  // right single quotation mark
        {"中", "%E4%B8%AD"},
        {"%41", "%2541"},
        {"{\"a\":1}", "%7B%22a%22%3A1%7D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetPhoneServerController::escapeFormValue(QString::fromUtf8(c.in)), QString::fromLatin1(c.out))
            << c.in;
}
