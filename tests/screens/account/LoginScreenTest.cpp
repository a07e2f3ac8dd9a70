// The login screen: what request type 7 carries to the loopback API server, the input
// checks and their texts, the return keys, the register switch, and how it looks.
#include "AccountTestSupport.h"
#include "core/SettingKeys.h"

#include "core/pavo_md5.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "support/LogCapture.h"
#include "support/PictureProbes.h"

#include <QLoggingCategory>
#include <QToolButton>

using namespace account_test;

namespace {

class LoginScreenTest : public AccountTest {
protected:
    // Gives the data field of the newest request the server received. With no request it is an
    // empty string, so a comparison fails with a message instead of reading the back of an empty
    // list.
    std::string lastData() const
    {
        const auto requests = server->requests();
        return requests.empty() ? std::string() : requests.back().form.at("data");
    }
};

} // namespace

TEST_F(LoginScreenTest, TheLoginRequestCarriesThePasswordsMd5)
{
    // A refusal is enough here. The finish notification is posted for it too, so loginWith()
    // returns, and the login stays the last request, which back() reads below.
    server->setReply("account/nobind_login", R"({"result":1,"reason":"no"})");
    auto login = presentLogin();
    ASSERT_TRUE(loginWith(*login, "13800138000", "123456"));
    ASSERT_EQ(server->countFor("account/nobind_login"), 1);
    const auto request = server->requests().back();
    EXPECT_TRUE(request.signatureOk) << "signed with the key, as a login must be";
    // The whole string is compared, so the order of the fields counts as well as their values. The
    // passwd value is the MD5 of 123456 in lower-case hex.
    EXPECT_EQ(request.form.at("data"),
              "account=13800138000&passwd=e14fcd72fc01736928c70c08a0328de5&ptype=" +
                  PublicFunction::getPlatformInfo().toStdString() + "&netmode=wifi");
    EXPECT_EQ(analytics->count("LoginPage_Click_PhoneLoginBtn"), 1);
    EXPECT_EQ(request.body.find("123456&"), std::string::npos) << "the typed password never leaves as typed";
}

TEST_F(LoginScreenTest, AnotherCountrysAddressIsSentEscaped)
{
    server->setReply("account/nobind_login", R"({"result":1,"reason":"no"})");
    auto login = presentLogin();
    // Any code but +86 is not assumed to work like this one; with +44 the account is taken as an
    // e-mail address, which brings in the characters that need escaping.
    login->selectedCountry(QStringLiteral("英国"), "+44");
    ASSERT_TRUE(loginWith(*login, "li.lei+1@pavo.example", "abcdef"));
    // The server's form decoding undoes the transport's escaping: what is left is ours.
    EXPECT_EQ(lastData().rfind("account=li.lei%2B1%40pavo.example&passwd=" + ApiServer::md5Hex("abcdef") + "&", 0), 0u)
        << lastData();
    EXPECT_EQ(analytics->count("LoginPage_Click_EmailLoginBtn"), 1);
}

TEST_F(LoginScreenTest, TheInputChecksStopTheLoginWithTheirTexts)
{
    const QString name = LoginViewController::softwareName();
    // With an empty name the expected texts below would also match a screen that leaves the name
    // out.
    ASSERT_FALSE(name.isEmpty());
    // Each refused row has a single fault, so its text names the check that stopped it. The same
    // account 10086 passes under +86 and fails under +44, where an address is required. The
    // password limits are tried on both sides: 5 and 17 characters are refused, 6 and 16 pass. A
    // null message, not an empty one, marks a row that passes.
    const struct {
        const char* code;
        QString country;
        QString account;
        QString password;
        QString message;  // null: passes
    } cases[] = {
        {"+86", QStringLiteral("中国"), "", "123456", QStringLiteral("请输入") + name + QStringLiteral("账号或手机号")},
        {"+44", QStringLiteral("英国"), "", "123456", QStringLiteral("请输入邮箱账号")},
        {"+86", QStringLiteral("中国"), "1380013800a", "123456", QStringLiteral("请输入正确的手机号码")},
        {"+86", QStringLiteral("中国"), "a@pavo.example", "123456",
         QStringLiteral("请输入正确的") + name + QStringLiteral("账号或手机号")},
        {"+86", QStringLiteral("中国"), "13800138000", "123456", QString()},
        {"+86", QStringLiteral("中国"), "10086", "123456", QString()},
        {"+44", QStringLiteral("英国"), "10086", "123456", QStringLiteral("请输入正确的邮箱地址")},
        {"+44", QStringLiteral("英国"), "a@pavo.example", "123456", QString()},
        {"+86", QStringLiteral("中国"), "10086", "", QStringLiteral("请输入密码")},
        {"+86", QStringLiteral("中国"), "10086", "12345", QStringLiteral("密码长度应为6到16位")},
        {"+86", QStringLiteral("中国"), "10086", "12345678901234567", QStringLiteral("密码长度应为6到16位")},
        {"+86", QStringLiteral("中国"), "10086", "1234567890123456", QString()},
    };
    server->setReply("account/nobind_login", R"({"result":1,"reason":"no"})");
    auto login = presentLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.account + " / " + c.password).toStdString());
        login->selectedCountry(c.country, c.code);
        // Old values are stored again in each round, so that finding them empty after the tap
        // proves this tap removed them.
        settings::accountId.setValue("old");
        settings::accountPassword.setValue("old-pw");
        alerts->shown.clear();
        // The server's count runs on through all rows, so each row compares against the count at
        // its own start.
        const int before = server->countFor("account/nobind_login");
        typeInto(login->accountTextField(), c.account);
        typeInto(login->pwdTextField(), c.password);
        // The server holds its answer until the screen was seen logging in: the client reads
        // replies on a thread of its own, and one may be back within the tap's settling.
        server->setMode("account/nobind_login", ApiServer::Mode::Stall);
        h.tap(login->accountLoginButton());
        h.settle();
        EXPECT_TRUE(settings::accountId.value().isEmpty()) << "removed before the checks";
        EXPECT_TRUE(settings::accountPassword.value().isEmpty());
        if (c.message.isNull()) {
            EXPECT_TRUE(alerts->shown.empty());
            EXPECT_TRUE(login->isLogining());
            server->setMode("account/nobind_login", ApiServer::Mode::Normal);
            // The held reply is let go only after the screen was seen logging in; without this the
            // wait below would run to its limit.
            server->releaseStalled();
            EXPECT_TRUE(until([&] { return !login->isLogining(); }));
            EXPECT_EQ(server->countFor("account/nobind_login"), before + 1);
            // Timers due within a second of the refusal run in this round and cannot disturb the
            // next row.
            h.advance(1000);
        } else {
            // This has to be an assertion that ends the test, since the lines below read the first
            // alert.
            ASSERT_EQ(alerts->shown.size(), 1u);
            EXPECT_EQ(alerts->shown[0].tag, 1);
            EXPECT_TRUE(alerts->shown[0].title.isEmpty());
            EXPECT_EQ(alerts->shown[0].content, c.message);
            EXPECT_EQ(alerts->shown[0].cancel, QStringLiteral("我知道了"));
            // Refused input must leave no trace of a started login: no busy state, no progress
            // display over the stack's view and no request.
            EXPECT_FALSE(login->isLogining());
            EXPECT_FALSE(ui::ProgressHUD::HUDForView(loginStack->view()));
            EXPECT_EQ(server->countFor("account/nobind_login"), before);
        }
    }
}

TEST_F(LoginScreenTest, TheReturnKeysStartTheLogin)
{
    server->setReply("account/nobind_login", R"({"result":1,"reason":"no"})");
    auto login = presentLogin();
    login->selectedCountry(QStringLiteral("英国"), "+44");
    // The password is typed first so that the focus ends in the account field, and the first
    // Return is pressed there. Both fields are filled by then, so the input checks let the login
    // through.
    typeInto(login->pwdTextField(), "123456");
    typeInto(login->accountTextField(), "a@pavo.example");
    h.key(Qt::Key_Return);
    EXPECT_TRUE(until([&] { return server->countFor("account/nobind_login") == 1; }));
    // The first login must be over before the second Return, which is pressed in the password
    // field; the screen would otherwise still be busy with it.
    until([&] { return !login->isLogining(); });
    h.advance(1000);
    typeInto(login->pwdTextField(), "654321");
    h.key(Qt::Key_Return);
    EXPECT_TRUE(until([&] { return server->countFor("account/nobind_login") == 2; }));
}

TEST_F(LoginScreenTest, TheScreenFollowsItsCountryAndConfiguration)
{
    auto login = presentLogin();
    // The code comes from the country that the fixture's set-up stored, as no country has been
    // chosen on the screen yet.
    EXPECT_EQ(login->countryTextLabel()->text(), "+86");
    EXPECT_EQ(login->accountTextField()->placeholder(), LoginViewController::softwareName() + QStringLiteral("账号或手机号"));
    EXPECT_EQ(login->pwdTextField()->placeholder(), QStringLiteral("请输入密码"));
    EXPECT_TRUE(login->pwdTextField()->isSecureTextEntry());
    EXPECT_FALSE(login->registBuuton()->isHidden());
    EXPECT_EQ(login->registBuuton()->titleForState(0), QStringLiteral("注册"));
    EXPECT_TRUE(login->qqLoginButton()->isHidden());
    EXPECT_TRUE(login->bottomTipLabel()->isHidden());
    EXPECT_FALSE(login->chooseCountryUnderLineLable()->isVisible()) << "the country link is never placed";
    EXPECT_EQ(analytics->count("LoginPage_Show_LoginView"), 1);

    login->selectedCountry(QStringLiteral("英国"), "+44");
    EXPECT_EQ(login->countryTextLabel()->text(), "+44");
    EXPECT_EQ(login->accountTextField()->placeholder(), QStringLiteral("请输入邮箱地址"));

    delegate->configuration.insert("ios_function_register", QVariantMap{{"ios_function_open", "0"}});
    // The changed configuration is tried on a new screen, which never goes on the window.
    // isHidden() still works there, because it tells whether the button itself was hidden,
    // whatever its parents do.
    auto second = std::make_shared<LoginViewController>();
    second->view();
    EXPECT_TRUE(second->registBuuton()->isHidden());
}

TEST_F(LoginScreenTest, TheScreenAsDrawn)
{
    auto login = presentLogin();
    // Running the animations to their end gives a picture of the screen at rest, so the shares do
    // not depend on when it was taken.
    h.finishAnimations();
    const QImage idle = h.grab();
    h.savePng("login-screen");
    // The same rectangle is measured again while editing; a form that moved up for the keyboard
    // would take the button out of it.
    EXPECT_GT(pavo::test::UiHarness::share(idle, QRectF(40, 282, 60, 10), QColor(48, 119, 205)), 0.9);
    EXPECT_GT(pavo::test::UiHarness::share(idle, QRectF(0, 10, 60, 20), QColor(48, 119, 205), 40), 0.9) << "the band";
    typeInto(login->accountTextField(), "13800138000");
    h.finishAnimations();
    // Editing leaves the form where it stood.
    const QImage picture = h.grab();
    h.savePng("login-screen-editing");
    // The login button is the client's blue, the field box white.
    EXPECT_GT(pavo::test::UiHarness::share(picture, QRectF(40, 282, 60, 10), QColor(48, 119, 205)), 0.9);
    EXPECT_GT(pavo::test::UiHarness::share(picture, QRectF(200, 148, 80, 6), Qt::white), 0.8);
}

namespace {

QRectF windowRect(QWidget* view, QWidget* window)
{
    // Takes the view's corner into window coordinates. The grabbed picture is indexed with the
    // same coordinates, so these rectangles can be used on its pixels directly.
    return QRectF(view->mapTo(window, QPoint(0, 0)), QSizeF(view->size()));
}

// The clear button Qt lays into a field, when it is shown.
QWidget* clearButtonOf(ui::TextField* field)
{
    // A button can exist in the field without being shown, so existence is not enough.
    // isVisibleTo() leaves out whether the window itself is showing, and a null result covers both
    // a hidden button and none.
    for (auto* b : field->findChildren<QToolButton*>())
        if (b->isVisibleTo(field))
            return b;
    return nullptr;
}

} // namespace

TEST_F(LoginScreenTest, TheLogoStandsCentredTheCountryBelowTheBandAndTheClearButtonsWhole)
{
    auto login = presentLogin();
    h.finishAnimations();
    QWidget* window = &h.window();
    const QImage idle = h.grab();
    // The logo group (the ring and the name, light on the band's rows above the country
    // label) stands in the middle of the background picture.
    const QRectF bg = windowRect(login->bgImageView(), window);
    const QRectF country = windowRect(login->countryTextLabel(), window);
    // The band's blue (48, 119, 205) passes, as 205 is above 48 + 60, while white fails, as 255 is
    // not above 315.
    auto blue = [](QColor c) { return c.blue() > c.red() + 60; };
    auto light = [](QColor c) { return c.red() >= 190 && c.green() >= 190 && c.blue() >= 190; };
    // The range starts inside out, so the first light pixel sets both ends. If none is found, left
    // stays greater than right and the assertion below reports it.
    int left = int(bg.right()), right = int(bg.left());
    for (int y = int(bg.top()); y < int(country.top()); ++y) {
        // The pixel at the row's left edge decides whether the row belongs to the band. Without
        // this, light rows under the band would count as logo and stretch the span over the full
        // width.
        if (!blue(idle.pixelColor(int(bg.left()), y)))
            continue;  // below the band
        for (int x = int(bg.left()); x < int(bg.right()); ++x)
            if (light(idle.pixelColor(x, y)))
                left = std::min(left, x), right = std::max(right, x);
    }
    ASSERT_LT(left, right) << "no logo";
    // The middle of the span is compared, not its ends, so the logo's width does not matter: light
    // pixels from 100 to 220 would give 160, the centre of a picture 320 wide starting at 0.
    EXPECT_NEAR((left + right) / 2.0, bg.center().x(), 2.0) << "the logo spans " << left << ".." << right;

    // Editing leaves the page where it stood: the country code never stands on the band.
    typeInto(login->accountTextField(), "139");
    const QImage editing = h.grab();
    const QRectF countryNow = windowRect(login->countryTextLabel(), window);
    EXPECT_EQ(countryNow, country) << "the form moved";
    // An equal frame is not proof enough, since the band could have moved beneath a label that
    // stayed put; the pixels behind the label are checked as well.
    const double onBand = pavo::test::shareWhere(editing, countryNow, [](QColor c) { return c.blue() > c.red() + 60; });
    EXPECT_LT(onBand, 0.02) << "\"+86\" drawn over the band";

    // The field's clear button lies whole inside the row's box while the field is edited, and
    // goes when the editing ends.
    QWidget* clear = clearButtonOf(login->accountTextField());
    ASSERT_NE(clear, nullptr) << "no clear button while editing";
    const QRectF box = windowRect(login->listTableView(), window);
    const QRectF button = windowRect(clear, window);
    EXPECT_TRUE(box.contains(button)) << "the clear button is cut: " << button.right() << " beyond " << box.right();
    // The rectangle test above compares positions only. The visible region also shows clipping by
    // a parent, which would leave it smaller than the button.
    EXPECT_EQ(clear->visibleRegion().boundingRect().size(), clear->size()) << "the clear button is cut";
    // Moving the focus to the other field is what ends the editing of the first.
    login->pwdTextField()->setFocus();
    h.settle();
    EXPECT_EQ(clearButtonOf(login->accountTextField()), nullptr) << "the clear button stayed after editing";
}

TEST_F(LoginScreenTest, TheTypedPasswordNeverReachesTheLog)
{
    // Switches on every pavo category down to debug messages, so that the check covers the most
    // talkative setting. The capture must be in place before the login is sent.
    QLoggingCategory::setFilterRules("pavo.*=true");
    pavo::test::LogCapture heard;
    // This login succeeds, so the steps that store the account run under the capture too; the 2000
    // ms below take in those that follow on a timer.
    server->setReply("account/nobind_login", R"({"result":0,"reason":"ok","uid":"5001","mobile":"13800138000"})");
    auto login = presentLogin();
    ASSERT_TRUE(loginWith(*login, "13800138000", "Typed-SeCrEt"));
    h.advance(2000);
    QLoggingCategory::setFilterRules(QString());
    // The digest is looked for as well, because it is what the request carries in place of the
    // password.
    const QString digest = pavo_md5::shareUtility().md5(QStringLiteral("Typed-SeCrEt"));
    const QStringList lines = heard.texts();
    // With no lines captured, the loop below would pass without having checked anything.
    ASSERT_FALSE(lines.isEmpty()) << "the request was logged";
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("Typed-SeCrEt")) << line.toStdString();
        EXPECT_FALSE(line.contains(digest)) << line.toStdString();
    }
    EXPECT_EQ(settings::accountPassword.value(), "Typed-SeCrEt") << "kept in the credential store";
}

namespace {
// Keeps the sender and tag of each tap in order, so a test can tell a missing call from a doubled
// one. It must live as long as the label can be tapped.
struct LinkTaps : UnderlineUILabelDelegate {
    void myLabel(UnderlineUILabel* label, int tag) override { taps.push_back({label, tag}); }
    std::vector<std::pair<UnderlineUILabel*, int>> taps;
};
} // namespace

TEST_F(LoginScreenTest, TheUnderlinedLinkTakesItsColoursAndTellsItsDelegate)
{
    auto* link = new UnderlineUILabel(QRectF(100, 200, 80, 20));
    link->setText(QStringLiteral("切换国家"));
    link->setTextColor(Qt::white);
    link->setNormalColor(Qt::white);
    link->setSelectedColor(Qt::black);
    link->setTag(7);
    LinkTaps taps;
    link->setDelegate(&taps);
    h.window().addSubview(link);
    h.settle();
    ASSERT_TRUE(link->underline());
    // The underline spans the label's full width of 80. It starts at 19, one above the label's
    // height of 20, and is 2 high, so it reaches one below the label's edge.
    EXPECT_EQ(link->underline()->frame(), QRectF(0, 19, 80, 2));

    // The label at (100, 200) sized 80 by 20 has its centre at (140, 210) in the window. Press and
    // release are sent apart so that the selected colour can be seen between them, and the
    // delegate is told once for the pair.
    const QPointF centre = h.centreOf(link);
    h.press(centre);
    EXPECT_EQ(link->textColor(), QColor(Qt::black));
    h.release(centre);
    EXPECT_EQ(link->textColor(), QColor(Qt::white));
    ASSERT_EQ(taps.taps.size(), 1u);
    EXPECT_EQ(taps.taps[0].first, link);
    EXPECT_EQ(taps.taps[0].second, 7);
    // One underline at a time.
    int lines = 0;
    // The cast gives null for other kinds of view, so only image views are counted. Text and
    // colours were set one after another above; a setter that added a line instead of replacing it
    // would bring the count over 1.
    for (QWidget* w : ui::viewOf(link)->subviews())
        lines += dynamic_cast<ui::ImageView*>(w) != nullptr;
    EXPECT_EQ(lines, 1);
}
