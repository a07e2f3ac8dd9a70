// The registration screens through the window on the virtual clock, against the loopback
// API server: from the login screen's register button to a phone registration, its second
// step and the sign-in; the input checks as message boxes; a reply without "result";
// screens that were popped before their delayed steps; the country list; the card opening
// with its tip; and how the screens look.
#include "screens/account/AccountTestSupport.h"

#include "screens/account/country/SelectCountryViewController.h"
#include "screens/account/activating/ActivatingViewController.h"
#include "screens/account/regist/RegistViewController.h"
#include "screens/account/regist/ServiceTermsViewController.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "ui/TextView.h"

#include <functional>
#include "screens/account/secondstep/RegistSecondStepViewController.h"
#include "core/WebServerController.h"
#include "platform/Resources.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ProgressHUD.h"
#include "ui/ScrollView.h"

using namespace account_test;

// Declared here by hand, at global scope, so the signature has to match the definition that is
// linked in.
void registerAccountScreens();

using Resources::localized;

namespace {


// Adds to the account fixture what the tests share: finding the screen on top, tapping and waiting
// for a reply, reading the indicator on the login stack, and looking up what the server received.
class RegistScreensTest : public AccountTest {
protected:
    // The recording delegate is set after the base set-up and the registration of the screens, so
    // it is the one in place when a test begins and its `calls` list shows what a sign-in asked
    // for.
    void SetUp() override
    {
        AccountTest::SetUp();
        registerAccountScreens();
        SignInOutcome::setDelegate(delegate);  // the recording one, not the application's
    }
    ui::NavigationController& stack() { return *loginStack; }
    template <typename T>
    T* top()
    {
        // Null when the top screen is of another class, so one call answers both which screen is
        // up and whether it is the expected object.
        return dynamic_cast<T*>(loginStack->topViewController());
    }
    // Taps `button` and waits until the reply notification `name` reached the screens.
    bool tapAndWait(QWidget* button, const char* name)
    {
        // The observer is added before the tap so that a fast reply is not missed, and removed
        // before returning because it refers to a local counter. The result is false when no reply
        // came in time, and callers assert it before they look at the screen.
        int replies = 0;
        NotificationCenter::defaultCenter().addObserver(&replies, QLatin1String(name),
                                                        [&replies](const Notification&) { ++replies; });
        h.tap(button);
        const bool ok = until([&] { return replies > 0; });
        NotificationCenter::defaultCenter().removeObserver(&replies);
        return ok;
    }
    QString hudText() const
    {
        ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(loginStack->view());
        // An absent indicator and one without a text both read as empty here; hudUp() tells the
        // two apart.
        return hud ? hud->labelText() : QString();
    }
    bool hudUp() const { return ui::ProgressHUD::HUDForView(loginStack->view()) != nullptr; }
    std::string lastData(const std::string& path) const
    {
        // The requests are searched from the newest back, so requests to other paths in between do
        // not matter. A path that was not called gives an empty string.
        const auto requests = server->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->path == path)
                return it->form.at("data");
        return {};
    }
    QStringList messages() const
    {
        // The texts keep the order in which they were shown. Comparing the list with a single
        // entry therefore also proves that there was just one message.
        QStringList out;
        for (const auto& m : alerts->shown)
            out << m.content;
        return out;
    }
    // The login screen, then its register button.
    RegistViewController* openRegistration()
    {
        // The returned pointer does not own the screen; the navigation stack keeps it alive. It
        // must not be used once the screen has been popped.
        auto login = presentLogin();
        h.tap(login->registBuuton());
        h.finishAnimations();
        return top<RegistViewController>();
    }
};

} // namespace

// Follows one new user through three screens. The number typed in the first is handed to the
// second step, and the account is stored only once the login there is answered.
TEST_F(RegistScreensTest, APhoneRegistrationLeadsToTheSecondStepWhichSignsIn)
{
    server->setReply("account/reg", R"({"result":0,"reason":""})");
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist) << "the register button opens registration";
    EXPECT_TRUE(settings::isChinaAccount.value());
    EXPECT_EQ(analytics->count("LoginPage_Click_BackRegBtn"), 1);
    EXPECT_EQ(analytics->count("RegPage_Show_PhoneRegView"), 1);
    // Opened from the login screen with a China account, the form offers the phone registration
    // and keeps the e-mail button hidden.
    ASSERT_TRUE(regist->phoneRegistButton()->isVisible());
    EXPECT_FALSE(regist->emailRegistButton()->isVisible());
    EXPECT_EQ(regist->phoneRegistButton()->titleForState(ui::StateNormal), localized("free_receive"));

    typeInto(regist->accountTextField(), "13912345678");
    ASSERT_TRUE(tapAndWait(regist->phoneRegistButton(), "kNotificationPhoneRegisterFinish"));
    EXPECT_EQ(lastData("account/reg"), "phone=13912345678&device_id=" + PublicFunction::getDeviceID().toStdString() +
                                           "&ptype=" + PublicFunction::getPlatformInfo().toStdString());
    EXPECT_EQ(analytics->count("RegPage_Click_FreeRegBtn"), 1);
    EXPECT_EQ(hudText(), localized("regist_success")) << "an empty reason shows the screen's own text";
    // The number is stored as soon as the registration succeeds, but the id and the password stay
    // empty until the second step has signed in.
    EXPECT_EQ(settings::mobile.value(), "13912345678");
    EXPECT_TRUE(settings::accountId.value().isEmpty());
    EXPECT_TRUE(settings::accountPassword.value().isEmpty());

    // 1999 and then 1 pin the delay to exactly 2000 on the virtual clock, so a push that comes too
    // early fails as well as one that comes late.
    h.advance(1999);
    EXPECT_EQ(top<RegistViewController>(), regist) << "the success text shows for 2 s first";
    h.advance(1);
    h.finishAnimations();
    auto* second = top<RegistSecondStepViewController>();
    ASSERT_TRUE(second) << "then the second step";
    EXPECT_EQ(second->accountTextField()->text(), "13912345678") << "the registered number";
    EXPECT_TRUE(second->pwdTextField()->isSecureTextEntry());

    server->setReply("account/nobind_login",
                     R"({"result":0,"reason":"登录成功","uid":"10002","mobile":"13912345678","email":"","basicbalance":"0.00","first":"1"})");
    typeInto(second->pwdTextField(), "246810");
    ASSERT_TRUE(tapAndWait(second->accountLoginButton(), "kNotificationPhoneLoginFinish"));
    EXPECT_EQ(lastData("account/nobind_login"), "account=13912345678&passwd=" + ApiServer::md5Hex("246810") +
                                                    "&ptype=" + PublicFunction::getPlatformInfo().toStdString() +
                                                    "&netmode=wifi");
    // The id is the "uid" of the login reply, and the password is stored as it was typed although
    // the request carried its MD5.
    EXPECT_EQ(settings::accountId.value(), "10002");
    EXPECT_EQ(settings::accountPassword.value(), "246810");
    EXPECT_EQ(settings::currentCountryCode.value(), "+86");
    EXPECT_EQ(hudText(), QStringLiteral("登录成功"));
    EXPECT_FALSE(delegate->calls.contains("getSysMessage")) << "the second step asks for no system messages";
    // The sign-in closes the login screens after its text has been shown, so the delegate's calls
    // are read after 2000 on the virtual clock.
    h.advance(2000);
    h.settle();
    EXPECT_TRUE(delegate->calls.contains("removeLoginStack"));
    EXPECT_TRUE(delegate->calls.contains("setUserIsLogined YES"));
}

TEST_F(RegistScreensTest, EveryFormStandsStillWhileItsFieldsAreEdited)
{
    // A desktop has no on-screen keyboard for a form to clear: a field taken by a click, then
    // the next by Tab, leaves every view of the screen where it stood, and a tap on the
    // form's ground still ends the editing.
    auto login = presentLogin();
    h.finishAnimations();
    // The members are functions because most of the screens do not exist when the list is built.
    // open() has to run before the other three are called.
    struct Form {
        const char* name;
        std::function<QWidget*()> open;  // the screen's view, its form shown
        std::function<std::vector<QWidget*>()> fields;
        std::function<std::vector<QWidget*>()> others;  // what stands around the fields
        std::function<ui::ScrollView*()> scroll;        // the form's own scroll view
    };
    // Both pointers are captured by reference and filled by the open() functions of later entries.
    // The entries therefore have to run in the order listed, since each works on the screens
    // opened before it.
    RegistViewController* regist = nullptr;
    RegistSecondStepViewController* second = nullptr;
    const std::vector<Form> forms = {
        {"login", [&] { return login->view(); },
         [&] { return std::vector<QWidget*>{login->accountTextField(), login->pwdTextField()}; },
         [&] { return std::vector<QWidget*>{login->bgImageView(), login->countryTextLabel(), login->accountLoginButton()}; },
         [&] { return login->mainScrollView(); }},
        {"registration by phone",
         [&] {
             h.tap(login->registBuuton());
             h.finishAnimations();
             regist = top<RegistViewController>();
             return regist ? regist->view() : nullptr;
         },
         [&] { return std::vector<QWidget*>{regist->accountTextField()}; },
         [&] { return std::vector<QWidget*>{regist->bgImageView(), regist->phoneRegistButton()}; },
         [&] { return regist->mainScrollView(); }},
        {"registration by e-mail",
         [&] {
             // Choosing a country outside China turns the same screen into the e-mail form. No new
             // screen is pushed, so `regist` stays valid for this entry.
             regist->selectedCountry(QStringLiteral("英国"), "+44");
             h.finishAnimations();
             return regist->view();
         },
         [&] { return std::vector<QWidget*>{regist->accountTextField(), regist->pwdTextField()}; },
         [&] { return std::vector<QWidget*>{regist->bgImageView(), regist->emailRegistButton()}; },
         [&] { return regist->mainScrollView(); }},
        {"second step",
         [&] {
             // The success handler is called directly to reach the second step without a request
             // to the server.
             regist->onRegisterSuccess();
             h.finishAnimations();
             second = top<RegistSecondStepViewController>();
             return second ? second->view() : nullptr;
         },
         [&] { return std::vector<QWidget*>{second->accountTextField(), second->pwdTextField()}; },
         [&] { return std::vector<QWidget*>{second->bgImageView(), second->accountLoginButton(), second->backRegistButton()}; },
         [&] { return second->mainScrollView(); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        QWidget* screen = form.open();
        ASSERT_TRUE(screen);
        // The form fits its scroll view: neither the wheel nor a drag can move it, and ending
        // the editing has no offset to put back.
        ui::ScrollView* scroll = form.scroll();
        ASSERT_TRUE(scroll);
        // Equal limits mean that the form has no distance to scroll.
        EXPECT_EQ(scroll->maximumOffset(), scroll->minimumOffset()) << "the form can be scrolled";
        std::vector<QWidget*> views = form.fields();
        const std::vector<QWidget*> others = form.others();
        views.insert(views.end(), others.begin(), others.end());
        // Positions are taken in window coordinates together with the sizes. A shift of any parent
        // view shows up too, which positions relative to the parent would hide.
        auto where = [&] {
            std::vector<QRectF> out;
            for (QWidget* v : views)
                out.push_back(QRectF(v->mapTo(&h.window(), QPoint(0, 0)), QSizeF(v->size())));
            return out;
        };
        // The places at rest are recorded before the first tap and compared after every stage of
        // the editing.
        const std::vector<QRectF> idle = where();
        const std::vector<QWidget*> fields = form.fields();
        h.tap(fields.front());
        h.finishAnimations();
        ASSERT_TRUE(fields.front()->hasFocus());
        h.type(QStringLiteral("65"));
        // The field may already hold a text, such as the number handed on to it, so just the end
        // of it is compared.
        EXPECT_TRUE(static_cast<ui::TextField*>(fields.front())->text().endsWith(QStringLiteral("65")));
        EXPECT_EQ(where(), idle) << "the form moved while its first field was edited";
        // The phone registration has a single field, so there is no next one to reach by Tab.
        if (fields.size() > 1) {
            h.key(Qt::Key_Tab);
            h.finishAnimations();
            EXPECT_TRUE(fields.back()->hasFocus());
            EXPECT_EQ(where(), idle) << "the form moved while its next field was edited";
        }
        // A tap on the form's ground ends the editing.
        h.tap(QPointF(160, 460));
        h.finishAnimations();
        for (QWidget* f : fields)
            EXPECT_FALSE(f->hasFocus());
        EXPECT_EQ(where(), idle);
    }
}

// Shows the e-mail path from choosing a country to being signed in: a password one character too
// long is stopped on the client, and an accepted one signs in without a second step.
TEST_F(RegistScreensTest, AnotherCountryRegistersByEmailAndSignsInAtOnce)
{
    // The key is stored first, because without one the flow produces no registration data at all.
    settings::publicKey.setValue("server-key");
    server->setReply("account/email_reg",
                     R"({"result":0,"reason":"注册成功","uid":"10005","email":"li@pavo.example","mobile":""})");
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    regist->selectedCountry(QStringLiteral("英国"), "+44");
    h.finishAnimations();
    EXPECT_EQ(analytics->count("RegPage_Show_EmailRegView"), 1);
    ASSERT_TRUE(regist->emailRegistButton()->isVisible());
    EXPECT_FALSE(regist->phoneRegistButton()->isVisible());
    ASSERT_TRUE(regist->pwdTextField());

    typeInto(regist->accountTextField(), "li@pavo.example");
    // 17 characters are one more than the 16 allowed, so this must end in a message, with the
    // server's count still 0.
    typeInto(regist->pwdTextField(), "12345678901234567");
    h.tap(regist->emailRegistButton());
    h.settle();
    EXPECT_EQ(messages(), QStringList{localized("input_right_pwd")}) << "17 characters";
    EXPECT_EQ(server->countFor("account/email_reg"), 0);

    // Eight characters are within the limits, and "&", "=", "+" and "%" among them test the path
    // from the field through the cipher to the request.
    typeInto(regist->pwdTextField(), "ab&=+%12");
    ASSERT_TRUE(tapAndWait(regist->emailRegistButton(), "kNotificationEmailRegisterFinish"));
    const auto f = ApiServer::formFields(lastData("account/email_reg"));
    EXPECT_EQ(f.at("account"), "li@pavo.example");
    EXPECT_EQ(f.at("passwd"), ApiServer::hexUpper(ApiServer::rc4("ab&=+%12", "server-key")));
    // The reply's own reason is "注册成功", but the screen shows its text about signing in
    // automatically instead.
    EXPECT_EQ(hudText(), localized("auto_login"));
    // Here the account is complete at once: the id comes from the reply and the password from the
    // form, unlike a phone registration, which stores just the number.
    EXPECT_EQ(settings::accountId.value(), "10005");
    EXPECT_EQ(settings::accountPassword.value(), "ab&=+%12");
    EXPECT_EQ(settings::email.value(), "li@pavo.example");
    EXPECT_EQ(settings::currentCountryCode.value(), "+44");
    EXPECT_EQ(settings::dialModeType.value(), 0);
    // Registration by e-mail asks for the system messages itself, which the second step of the
    // phone path does not.
    EXPECT_TRUE(delegate->calls.contains("getSysMessage"));
    h.advance(2000);
    h.settle();
    EXPECT_TRUE(delegate->calls.contains("setUserIsLogined YES"));
}

TEST_F(RegistScreensTest, TheInputChecksShowTheirMessagesAndSendNothing)
{
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    const struct {
        QString number;
        QString message;
    } cases[] = {
        {"1391234567", localized("input_right_phone")},
        {"1391234567a", localized("input_legal_phone")},
        {"", localized("input_right_phone")},
    };
    for (const auto& c : cases) {
        // The recorded messages are cleared for each row, so the count of one belongs to this row
        // alone.
        alerts->shown.clear();
        typeInto(regist->accountTextField(), c.number);
        // Typing an empty text leaves the previous row's "1391234567a" in the field, so the empty
        // row has to clear it directly.
        if (c.number.isEmpty())
            regist->accountTextField()->setText(QString());
        h.tap(regist->phoneRegistButton());
        h.settle();
        // Fatal, because the checks after it read the first element.
        ASSERT_EQ(alerts->shown.size(), 1u) << c.number.toStdString();
        EXPECT_EQ(alerts->shown[0].content, c.message);
        EXPECT_EQ(alerts->shown[0].tag, 1);
        EXPECT_TRUE(alerts->shown[0].title.isEmpty());
        EXPECT_EQ(alerts->shown[0].cancel, localized("me_know"));
    }
    // Counted after the whole table: none of the refused numbers reached the server, and so no
    // indicator was left waiting for a reply.
    EXPECT_EQ(server->countFor("account/reg"), 0);
    EXPECT_FALSE(hudUp());

    // The second step: a password of 5 characters, before any request.
    regist->onRegisterSuccess();
    h.finishAnimations();
    auto* second = top<RegistSecondStepViewController>();
    ASSERT_TRUE(second);
    // Emptied again so that the messages of the first form do not mix with those of the second
    // step.
    alerts->shown.clear();
    typeInto(second->accountTextField(), "13912345678");
    typeInto(second->pwdTextField(), "12345");
    h.tap(second->accountLoginButton());
    h.settle();
    EXPECT_EQ(messages(), QStringList{localized("input_right_pwd")});
    EXPECT_EQ(server->countFor("account/nobind_login"), 0);
    EXPECT_EQ(analytics->count("RegSecondPage_Click_loginBtn"), 1) << "logged before the checks";
}

// The cases run on one screen without typing the number again. That works only as long as a
// failure leaves the field as it was, which is checked at the end of each round.
TEST_F(RegistScreensTest, ARefusedOrUnreadableReplyEndsTheIndicatorAndKeepsTheInput)
{
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    typeInto(regist->accountTextField(), "13912345678");
    const struct {
        const char* reply;  // null: a body that is not JSON
        QString shown;
    } cases[] = {
        {R"({"result":3,"reason":"该手机号码已注册，请直接登录"})", QStringLiteral("该手机号码已注册，请直接登录")},
        {R"({"result":3,"reason":""})", localized("regist_fail")},
        // The request service turns a reply it cannot read into its network failure.
        {R"({"reason":"没有结果"})", QString::fromUtf8(WebServerController::kFailureReason)},
        {nullptr, QString::fromUtf8(WebServerController::kFailureReason)},
    };
    for (const auto& c : cases) {
        if (c.reply) {
            // The server's mode stays set between rounds, so every case chooses its own and does
            // not lean on the order of the table.
            server->setMode("account/reg", ApiServer::Mode::Normal);
            server->setReply("account/reg", c.reply);
        } else {
            server->setMode("account/reg", ApiServer::Mode::Garbage);
        }
        ASSERT_TRUE(tapAndWait(regist->phoneRegistButton(), "kNotificationPhoneRegisterFinish"));
        EXPECT_EQ(hudText(), c.shown) << (c.reply ? c.reply : "garbage");
        // A failure text is held for 1 s, half as long as a success, and the form can be used
        // again right after it.
        h.advance(1000);
        h.finishAnimations();
        EXPECT_FALSE(hudUp()) << "the indicator is gone after 1 s";
        EXPECT_EQ(top<RegistViewController>(), regist);
        EXPECT_EQ(regist->accountTextField()->text(), "13912345678");
    }
    // A success pushes the second step after 2 s. Waiting 3 s more shows that none of the failures
    // had scheduled that step.
    h.advance(3000);
    EXPECT_EQ(top<RegistViewController>(), regist) << "no second step after a failure";
}

TEST_F(RegistScreensTest, AScreenPoppedBeforeItsDelayedStepsIsLeftAlone)
{
    server->setReply("account/reg", R"({"result":0,"reason":"ok"})");
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    // The weak pointer watches the screen without keeping it alive. After the pop below, `regist`
    // must not be used any more; `watched` is what tells whether the object is gone.
    std::weak_ptr<ui::ViewController> watched = regist->weak_from_this();
    typeInto(regist->accountTextField(), "13912345678");
    ASSERT_TRUE(tapAndWait(regist->phoneRegistButton(), "kNotificationPhoneRegisterFinish"));
    // The pop falls between the reply and the push due 2 s later, which is the moment when a
    // delayed step could still be waiting for this screen.
    stack().popViewControllerAnimated(false);
    h.finishAnimations();
    h.advance(100);
    h.settle();
    EXPECT_TRUE(watched.expired()) << "the popped screen is gone";
    // The clock runs past the 2 s delay. The login screen must still be on top, so the delayed
    // step neither kept the screen alive nor pushed anything.
    h.advance(3000);
    h.finishAnimations();
    EXPECT_TRUE(top<LoginViewController>()) << "no second step pushed by a screen that left";
}

TEST_F(RegistScreensTest, OnlyTheScreenThatSentTheLoginActsOnItsReply)
{
    server->setReply("account/nobind_login", R"({"result":2,"reason":"账号不存在"})");
    // The login screen stays on the stack beneath the second step. Both send the same kind of
    // login and hear the same notification, so the reply has to be matched with its sender.
    auto login = presentLogin();
    auto second = std::make_shared<RegistSecondStepViewController>();
    stack().pushViewController(second, false);
    h.finishAnimations();
    typeInto(second->accountTextField(), "13912345678");
    typeInto(second->pwdTextField(), "123456");
    ASSERT_TRUE(tapAndWait(second->accountLoginButton(), "kNotificationPhoneLoginFinish"));
    // The sender must have ended its own login, and the screen below must not have taken the reply
    // for its own.
    EXPECT_FALSE(second->isLogining());
    EXPECT_FALSE(login->isLogining());
    EXPECT_EQ(hudText(), QStringLiteral("账号不存在")) << "shown once, by the second step";
    EXPECT_EQ(second->pwdTextField()->text(), "123456") << "the fields keep their text";
    // A refused login reaches the delegate from neither screen.
    EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(RegistScreensTest, TheCountryListHandsTheChosenCountryToTheLoginScreen)
{
    auto login = presentLogin();
    // The action is called directly in place of a tap, so the test begins where the login screen
    // opens the list with its own code, +86, already chosen.
    login->chooseCountryAction();
    h.finishAnimations();
    auto* list = top<SelectCountryViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->choosedCountryCode(), "+86");
    ui::TableView* table = list->listView();
    EXPECT_EQ(table->numberOfSections(), int(list->realTitleArray().size()));
    // The first entry of the index strip stands for the search and not for a section.
    EXPECT_EQ(table->sectionIndexTitles().first(), ui::TableView::kIndexSearch);
    // Both rows of China carry the check mark.
    ui::TableViewCell* common = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(common);
    EXPECT_EQ(common->textLabel()->text(), QStringLiteral("中国"));
    EXPECT_EQ(common->detailTextLabel()->text(), "+86");
    EXPECT_EQ(common->accessoryType(), ui::CellAccessory::Checkmark);

    // The section is looked up by its title instead of by a fixed number. It has to lie after the
    // first one, where 中国 stands at the top.
    const int j = int(list->realTitleArray().indexOf("J"));
    ASSERT_GT(j, 0);
    // The names of the section are gathered in their order, so the position found is also the row
    // number in the table.
    const int canada = int(QStringList([&] {
                               QStringList names;
                               for (const auto& c : list->sectionArray()[j])
                                   names << c.name;
                               return names;
                           }())
                               .indexOf(QStringLiteral("加拿大")));
    ASSERT_GE(canada, 0);
    // The row is scrolled into view before its cell is asked for, so that there is a visible cell
    // to tap.
    table->scrollToRowAtIndexPath({j, canada}, ui::ScrollPosition::Middle, false);
    h.settle();
    ui::TableViewCell* row = table->cellForRowAtIndexPath({j, canada});
    ASSERT_TRUE(row);
    h.tap(row);
    h.finishAnimations();
    EXPECT_EQ(login->chooseCountryCode(), "+1");
    EXPECT_EQ(login->chooseCountryName(), QStringLiteral("加拿大"));
    // The same login object is on top again, holding the chosen country, rather than a newly made
    // screen.
    EXPECT_EQ(top<LoginViewController>(), login.get()) << "the list left";
}

// Goes from typing a card to the second step. The account is stored as soon as the reply is in,
// but the next screen waits until the tip has been closed.
TEST_F(RegistScreensTest, ACardOpensTheAccountAndTheTipLeadsToTheSecondStep)
{
    auto login = presentLogin();
    auto card = std::make_shared<ActivatingViewController>();
    stack().pushViewController(card, false);
    h.finishAnimations();
    // Its form fits its scroll view: nothing can move it while a card is typed.
    EXPECT_EQ(card->mainScrollView()->maximumOffset(), card->mainScrollView()->minimumOffset());

    // The 19th character says so and stays; a 20th does not.
    typeInto(card->pwdTextField(), "123456789012345678");
    // 18 characters are below the limit and bring no message.
    EXPECT_TRUE(alerts->shown.empty());
    // The focus is set directly because typeInto would replace the text. Here one character is to
    // be added to the 18 already there.
    card->pwdTextField()->setFocus();
    h.type("9");
    h.settle();
    ASSERT_EQ(messages(), QStringList{localized("input_right_recharge_pwd")});
    EXPECT_EQ(card->pwdTextField()->text(), "1234567890123456789");
    h.type("0");
    h.settle();
    EXPECT_EQ(card->pwdTextField()->text(), "1234567890123456789");
    // The 20th character is dropped and brings the message again, so two have been shown.
    EXPECT_EQ(alerts->shown.size(), 2u);

    alerts->shown.clear();
    // The number is checked before anything is sent: 10 digits give the message and leave the
    // count at 0, although the card field is filled.
    typeInto(card->phoneTextField(), "1391234567");
    h.tap(card->registBtn());
    h.settle();
    EXPECT_EQ(messages(), QStringList{localized("input_right_phone")});
    EXPECT_EQ(server->countFor("account/paycard_reg"), 0);

    server->setReply("account/paycard_reg", R"({"result":0,"reason":"开户成功！请查收短信","uid":"10002"})");
    typeInto(card->phoneTextField(), "13912345678");
    typeInto(card->pwdTextField(), "8800+01&2=3");
    ASSERT_TRUE(tapAndWait(card->registBtn(), "kNotificationPaycardRegisterFinish"));
    // The key goes out as typed but escaped, so its "+", "&" and "=" cannot be taken for
    // separators.
    EXPECT_EQ(lastData("account/paycard_reg"), "phone=13912345678&cardkey=8800%2B01%262%3D3");
    EXPECT_EQ(settings::accountId.value(), "10002");
    EXPECT_EQ(settings::mobile.value(), "13912345678");
    h.advance(1);
    h.finishAnimations();
    EXPECT_FALSE(hudUp()) << "the box goes at once: the tip carries the text";

    // The tip lies on the window and not in the screen, so it is searched among the window's
    // overlays by its class and its tag 10003.
    CustomPointView* tip = nullptr;
    for (QWidget* w : h.window().overlays())
        if (auto* v = dynamic_cast<CustomPointView*>(w); v && v->tag() == 10003)
            tip = v;
    ASSERT_TRUE(tip) << "the tip lies on the window";
    EXPECT_EQ(tip->tipLable()->text(), QStringLiteral("开户成功！请查收短信"));
    EXPECT_TRUE(top<ActivatingViewController>()) << "no second step before the tip is closed";
    h.tap(tip->backButton());
    h.finishAnimations();
    auto* second = top<RegistSecondStepViewController>();
    ASSERT_TRUE(second);
    // The second step starts with the number from the card form, so the user has just the password
    // left to enter.
    EXPECT_EQ(second->accountTextField()->text(), "13912345678");
}

// The tip belongs to the window and so outlives the screen that showed it. Closing it then must do
// nothing, where normally it would push the second step.
TEST_F(RegistScreensTest, ATipClosedAfterItsScreenLeftTouchesNothing)
{
    server->setReply("account/paycard_reg", R"({"result":0,"reason":"开户成功","uid":"10002"})");
    auto login = presentLogin();
    auto card = std::make_shared<ActivatingViewController>();
    stack().pushViewController(card, false);
    h.finishAnimations();
    typeInto(card->phoneTextField(), "13912345678");
    typeInto(card->pwdTextField(), "880000000000000001");
    ASSERT_TRUE(tapAndWait(card->registBtn(), "kNotificationPaycardRegisterFinish"));
    CustomPointView* tip = nullptr;
    for (QWidget* w : h.window().overlays())
        if (auto* v = dynamic_cast<CustomPointView*>(w); v && v->tag() == 10003)
            tip = v;
    ASSERT_TRUE(tip);
    std::weak_ptr<ui::ViewController> watched = card;
    // The test gives up its own share first. Otherwise the screen would live on after the pop, and
    // the case under test would not arise.
    card.reset();
    stack().popViewControllerAnimated(false);
    h.finishAnimations();
    h.advance(100);
    h.settle();
    // Fatal, because the tap on the tip proves something only once the screen is really gone.
    ASSERT_TRUE(watched.expired());
    h.tap(tip->backButton());
    h.finishAnimations();
    EXPECT_TRUE(top<LoginViewController>());
}

// The looks are checked by shares of colour in rectangles of the grabbed window and not by
// comparing whole pictures, so small differences in how text is drawn do not matter.
TEST_F(RegistScreensTest, TheScreensLook)
{
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    h.finishAnimations();
    QImage shot = h.grab();
    h.savePng("regist-phone");
    auto windowRect = [&](QWidget* w) {
        // The rectangle is drawn in by 4 on each side, which keeps edges and rounded corners out
        // of the count.
        return QRectF(w->mapTo(&h.window(), QPoint(0, 0)), QSizeF(w->size())).adjusted(4, 4, -4, -4);
    };
    ASSERT_TRUE(regist->phoneRegistButton()->isVisible());
    // More than half of the button must be near its blue. The rest is left for the title drawn on
    // it.
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(regist->phoneRegistButton()), QColor(48, 119, 205), 30), 0.5)
        << "the blue register button";
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(regist->accountTextField()), Qt::white, 30), 0.5)
        << "the number field on its white row";

    regist->onRegisterSuccess();
    h.finishAnimations();
    auto* second = top<RegistSecondStepViewController>();
    ASSERT_TRUE(second);
    shot = h.grab();
    h.savePng("regist-second-step");
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(second->accountLoginButton()), QColor(72, 146, 228), 30), 0.5);
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(second->backRegistButton()), Qt::white, 20), 0.5);
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(second->pwdTextField()), Qt::white, 30), 0.5);
    // Moving the top edge down by the height less 40 leaves a strip of 40 at the lower end of the
    // screen.
    const QRectF foot = windowRect(second->view()).adjusted(0, windowRect(second->view()).height() - 40, 0, 0);
    EXPECT_GT(pavo::test::UiHarness::share(shot, foot, QColor(245, 245, 245)), 0.9) << "the background reaches the foot";

    auto list = std::make_shared<SelectCountryViewController>();
    list->setChoosedCountryCode("+86");
    stack().pushViewController(list, false);
    h.finishAnimations();
    shot = h.grab();
    h.savePng("regist-country-list");
    ui::TableViewCell* first = list->listView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);
    EXPECT_GT(pavo::test::UiHarness::share(shot, windowRect(first->textLabel()), Qt::white, 10), 0.3);
    // Together the two limits show a text on white: at least 30 % white for the ground, but less
    // than 98 %, since a label with nothing drawn on it would be white all over.
    EXPECT_LT(pavo::test::UiHarness::share(shot, windowRect(first->textLabel()), Qt::white, 10), 0.98)
        << "the name is drawn";
}

TEST_F(RegistScreensTest, TheServiceTermsShowThePackagedTextByTheirClass)
{
    RegistViewController* regist = openRegistration();
    ASSERT_TRUE(regist);
    // The screen has no page code, so the catalogue makes it by its class and the test pushes it
    // on the stack itself.
    auto terms = ScreenCatalogue::make<ServiceTermsViewController>();
    ASSERT_TRUE(terms) << "made by its class: no control opens it";
    EXPECT_TRUE(ScreenCatalogue::entry<ServiceTermsViewController>()->pageCodes.isEmpty());
    stack().pushViewController(terms, true);
    h.finishAnimations();
    auto* shown = top<ServiceTermsViewController>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), QStringLiteral("服务条款"));
    EXPECT_FALSE(stack().isNavigationBarHidden());
    const QString packaged = QString::fromUtf8(Resources::data(QStringLiteral("serviceTerms"), QStringLiteral("txt")));
    // Checked before the comparison, because a missing text file would otherwise let two empty
    // strings count as equal.
    ASSERT_FALSE(packaged.isEmpty());
    EXPECT_EQ(shown->textView()->text(), packaged);
    EXPECT_TRUE(shown->textView()->text().startsWith(QStringLiteral("Pavo电话服务条款")));
    EXPECT_FALSE(shown->textView()->isEditable());
    EXPECT_EQ(shown->textView()->geometry(), shown->view()->rect()) << "the text fills the screen";
    // Typing changes nothing.
    h.tap(shown->textView());
    h.type(QStringLiteral("x"));
    // Tapping and typing go through the window as a user's would, so this covers the behaviour and
    // not just the flag read above.
    EXPECT_EQ(shown->textView()->text(), packaged);
    h.savePng("account-service-terms");

    shown->back();
    h.finishAnimations();
    // Going back uncovers the same registration screen that was on top before the terms were
    // pushed.
    EXPECT_EQ(top<RegistViewController>(), regist);
}
