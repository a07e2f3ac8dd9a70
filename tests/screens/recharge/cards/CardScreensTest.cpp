// The prepaid-card forms through the window, against the loopback API server: the
// operator cards (typing grouped by four, the counters, several cards towards one goods,
// the input checks) and the brand's card (the length limit, the countdown, the answers).
#include "screens/recharge/RechargeScreensTestSupport.h"

#include "app/dialogs/CustomPointView.h"
#include "screens/recharge/cards/RechargeInPutViewController.h"
#include "screens/recharge/cards/SSCardRechargeViewController.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace recharge_test;

namespace {

// Pushes the form onto a plain root page, so that a form which closes itself can be recognised by
// another page being on top.
class OperatorCardTest : public RechargeScreenTest {
protected:
    // The last digit of the kind becomes the pay type: "702" gives "2", which comes back as
    // paytype=2 in the request. The amount is the price of the goods that the cards have to cover.
    void open(const QString& kind, const QString& amount)
    {
        show(std::make_shared<ui::ViewController>());
        form = std::make_shared<RechargeInPutViewController>();
        MoneyInfoNode choice;
        choice.payKindStr = kind;
        choice.paytypeStr = kind.right(1);
        choice.payCodeStr = QString::fromUtf8("联通充值卡");
        choice.moneyStr = amount;
        choice.goodIDStr = "4";
        // The choice is handed over before the push, because title, hint and counters are made
        // from it.
        form->setContentInfo(choice);
        push(form);
    }
    // Goes through focus and single key strokes, as a user would, since the grouping depends on
    // what each stroke leaves in the field.
    void typeInto(ui::TextField* field, const QString& text)
    {
        h.tap(field);
        h.type(text);
        h.settle();
    }
    // The fixture shares ownership, so the form stays alive after it has left the stack and can
    // still be compared with the top page.
    std::shared_ptr<RechargeInPutViewController> form;
};

class BrandCardTest : public RechargeScreenTest {
protected:
    // The base is set up first, since show() and push() work on what it prepares.
    void SetUp() override
    {
        RechargeScreenTest::SetUp();
        show(std::make_shared<ui::ViewController>());
        card = std::make_shared<SSCardRechargeViewController>();
        push(card);
    }
    std::shared_ptr<SSCardRechargeViewController> card;
};

} // namespace

TEST_F(OperatorCardTest, ThirteenDigitsShowInGroupsOfFourWithTheirCounter)
{
    open("702", "300");
    auto* title = dynamic_cast<ui::Label*>(form->navigationItem().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("联通充值卡"));
    EXPECT_TRUE(title->isVisibleTo(&h.window()));
    EXPECT_EQ(form->bottomtipLabel()->text(), QString::fromUtf8("请输入联通充值卡的卡号（15位）和密码（19位）"));
    EXPECT_EQ(form->cardTipLabel()->text(), QString::fromUtf8("卡号：0/15"));
    // Thirteen digits get three spaces, making 16 characters, yet the counter says 13 because it
    // leaves spaces out.
    typeInto(form->cardTextField(), "1234567890123");
    EXPECT_EQ(form->cardTextField()->text(), "1234 5678 9012 3");
    EXPECT_EQ(form->cardTipLabel()->text(), QString::fromUtf8("卡号：13/15"));
    typeInto(form->pwdTextField(), "12345");
    EXPECT_EQ(form->pwdTextField()->text(), "1234 5");
    EXPECT_EQ(form->pwdTipLabel()->text(), QString::fromUtf8("密码：5/19"));
    // Deleting the fifth digit leaves the space; the next deletion takes it.
    h.key(Qt::Key_Backspace);
    // If a space were put back after every full group, backspacing would never get past this
    // point.
    EXPECT_EQ(form->pwdTextField()->text(), "1234 ");
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(form->pwdTextField()->text(), "1234");
}

TEST_F(OperatorCardTest, ThreeCardsPayAGoodsOfThreeHundredAndTheFormClosesAfterTheLast)
{
    // Each accepted card counts 100, so goods of 300 take exactly three.
    open("702", "300");
    EXPECT_EQ(form->tipLabel()->text(), QString::fromUtf8("您选择的是300元充值，套餐金额300元，已支付0元，还需支付300元"));
    api.server().setReply("order/pay", R"({"result":0,"reason":"充值成功"})");
    for (int card = 1; card <= 3; ++card) {
        SCOPED_TRACE(card);
        // The card number ends in the round's own digit, making 15 in all, so the request checked
        // below cannot be mistaken for that of the round before.
        typeInto(form->cardTextField(), QString("12345678901234%1").arg(card));
        // The password is typed with spaces and must reach the server as 19 bare digits.
        typeInto(form->pwdTextField(), "1234 5678 9012 3456 789");
        h.tap(form->okButton());
        ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
        EXPECT_EQ(topAlert()->tag(), RechargeInPutViewController::kSuccessTag);
        EXPECT_EQ(lastData("order/pay"), QString("account=10001&paytype=2&goodsid=4&src=56&wmlflag=n&cardno=12345678901234%1"
                                                 "&cardpwd=1234567890123456789&subbank=").arg(card));
        // After the first two cards the form stays open for the next one: 100 paid and 200
        // missing, then 200 and 100, with both fields emptied.
        if (card < 3) {
            EXPECT_EQ(form->iIntRechargeMoneyCount(), 100 * card);
            EXPECT_EQ(form->tipLabel()->text(),
                      QString::fromUtf8("您选择的是300元充值，套餐金额300元，已支付%1元，还需支付%2元")
                          .arg(100 * card)
                          .arg(300 - 100 * card));
            EXPECT_EQ(form->cardTextField()->text(), "");
            EXPECT_EQ(form->pwdTextField()->text(), "");
            // The running total is also kept in the local data, outside the form, and goes back to
            // "0" once the goods are covered.
            EXPECT_EQ(PublicFunction::getLocalStringDataValue("kNowPayMoneyString"), QString::number(100 * card));
            // Button 0 only closes the box. Time is then moved on, so that a form wrongly closing
            // with a delay would be caught.
            tapAlert(0);
            h.advance(500);
            h.finishAnimations();
            EXPECT_EQ(top(), form.get());
        }
    }
    // The third card brings the total to 300 and the form leaves by itself, without waiting for a
    // button of the box.
    h.finishAnimations();
    EXPECT_NE(top(), form.get());
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("kNowPayMoneyString"), "0");
    // The box stays after the form: its balance button still works.
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_TRUE(tapAlert(1));
}

TEST_F(OperatorCardTest, ARefusedCardCountsNothingAndKeepsTheFields)
{
    open("703", "50");
    api.server().setReply("order/pay", R"({"result":5,"reason":"卡号或密码错误"})");
    typeInto(form->cardTextField(), "1111222233334444");
    typeInto(form->pwdTextField(), "99998888");
    h.tap(form->okButton());
    // A refusal shows the server's own reason in the passing box, not in an alert that has to be
    // closed.
    ASSERT_TRUE(waitFor([&] { return boxText(nav->view()) == QString::fromUtf8("卡号或密码错误"); }));
    EXPECT_EQ(form->iIntRechargeMoneyCount(), 0);
    // The number stays, in its groups, so that a mistyped digit can be corrected without typing
    // everything again.
    EXPECT_EQ(form->cardTextField()->text(), "1111 2222 3333 4444");
    // Moves the clock past the time the box is shown; after that neither the box nor an alert may
    // be left.
    h.advance(2100);
    h.finishAnimations();
    EXPECT_EQ(ui::ProgressHUD::HUDForView(nav->view()), nullptr);
    EXPECT_EQ(topAlert(), nullptr);
}

TEST_F(OperatorCardTest, EmptyFieldsAreRefusedBeforeAnythingIsSent)
{
    open("701", "100");
    struct Case {
        QString card, password, message;
    } cases[] = {
        {"", "", QString::fromUtf8("请输入卡号")},
        {"", "1234", QString::fromUtf8("请输入卡号")},
        {"1234", "", QString::fromUtf8("请输入卡密码")},
        {"   ", "1", QString::fromUtf8("请输入卡号")},
    };
    // The card number is checked before the password, so two empty fields give only the card
    // message. Three spaces count as empty, because the length is taken without them.
    for (const Case& c : cases) {
        form->cardTextField()->setText(c.card);
        form->pwdTextField()->setText(c.password);
        h.tap(form->okButton());
        h.settle();
        ASSERT_NE(topAlert(), nullptr) << c.card.toStdString();
        EXPECT_EQ(topAlert()->message(), c.message);
        EXPECT_EQ(topAlert()->tag(), RechargeInPutViewController::kInputTag);
        // The alert must be closed before the next round; otherwise it would cover the button, and
        // its old message could be taken for the new one.
        tapAlert(0);
    }
    // Counted after the whole table, so not one of the four presses may have sent a request.
    EXPECT_EQ(api.requestsTo("order/pay"), 0);
    // The first operator's form counts nothing.
    EXPECT_EQ(form->cardTipLabel()->text(), QString::fromUtf8("卡号："));
}

TEST_F(OperatorCardTest, TheReturnKeyLeadsToThePasswordAndRechargesOnlyWithBothFilled)
{
    open("702", "100");
    // A refusal is answered on purpose: the form stays open with nothing counted, so the sending
    // case does not change the page.
    api.server().setReply("order/pay", R"({"result":5,"reason":"卡号或密码错误"})");
    const struct {
        const char* name;
        QString card, password;
        bool inPassword;  // the return key in the password field, else in the card's
        bool sends;
    } cases[] = {
        {"the card's field, both empty", "", "", false, false},
        {"the card's field, both filled", "1111222233334444", "99998888", false, false},
        {"the password's field, no card", "", "99998888", true, false},
        {"the password's field, no password", "1111222233334444", "", true, false},
        {"the password's field, both filled", "1111222233334444", "99998888", true, true},
    };
    // The key does one of three things: in the card's field it moves on to the password, in the
    // password's field it ends the editing, and with both filled there it also recharges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->cardTextField()->setText(c.card);
        form->pwdTextField()->setText(c.password);
        ui::TextField* field = c.inPassword ? form->pwdTextField() : form->cardTextField();
        h.tap(field);
        h.settle();
        ASSERT_TRUE(field->hasFocus());
        // Requests are counted from here, so each case is judged by what it alone sends.
        const int before = api.requestsTo("order/pay");
        h.key(Qt::Key_Return);
        h.settle();
        EXPECT_EQ(topAlert(), nullptr) << "no input message: the return key checks nothing";
        if (c.sends) {
            ASSERT_TRUE(waitFor([&] { return api.requestsTo("order/pay") == before + 1; }));
            ASSERT_TRUE(waitFor([&] { return boxText(nav->view()) == QString::fromUtf8("卡号或密码错误"); }));
            h.advance(2100);
            h.finishAnimations();
            continue;
        }
        // Half a second is allowed to pass, so that a request sent with a delay would be noticed
        // as well.
        h.advance(500);
        EXPECT_EQ(api.requestsTo("order/pay"), before);
        if (c.inPassword)
            EXPECT_FALSE(field->hasFocus()) << "the editing ends";
        else
            EXPECT_TRUE(form->pwdTextField()->hasFocus()) << "on to the password";
    }
}

// Unlike the operator form, this one starts only from its button; a filled field and the return
// key must leave text, countdown and server alone.
TEST_F(BrandCardTest, TheReturnKeyRedeemsNothing)
{
    h.tap(card->pwdTextField());
    h.type("1234567890123456");
    h.settle();
    h.key(Qt::Key_Return);
    h.settle();
    h.advance(500);
    EXPECT_EQ(api.requestsTo("order/pay"), 0);
    EXPECT_FALSE(card->isCountingDown());
    EXPECT_EQ(card->pwdTextField()->text(), "1234567890123456");
}

TEST_F(BrandCardTest, TheNineteenthCharacterIsKeptAndEachFurtherOneIsCutOff)
{
    EXPECT_EQ(card->accountLable()->text(), QString::fromUtf8("卡号:10001"));
    h.tap(card->pwdTextField());
    // Eighteen characters are still within the limit and raise no message.
    h.type("123456789012345678");
    h.settle();
    EXPECT_EQ(topAlert(), nullptr);
    // The 19th character: the length message, and all 19 stay.
    h.type("9");
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), QString::fromUtf8("充值卡密码不能超过18位"));
    EXPECT_EQ(card->pwdTextField()->text(), "1234567890123456789");
    // The alert has to go before the field can be tapped again.
    tapAlert(0);
    h.settle();
    // A 20th at the end: the message again, and it is cut off.
    h.tap(card->pwdTextField());
    // A tap puts the cursor where it lands. It is moved to the end without selecting, so that the
    // new character really is the twentieth and is the one cut off.
    card->pwdTextField()->end(false);
    h.type("0");
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(card->pwdTextField()->text(), "1234567890123456789");
    tapAlert(0);
    h.settle();
    // Pasting 25 characters into the emptied field keeps the first 19.
    card->pwdTextField()->clear();
    // These are the letters a to y, 25 in all; the nineteenth is s, where the kept text ends.
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    card->pwdTextField()->paste();
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(card->pwdTextField()->text(), "abcdefghijklmnopqrs");
    tapAlert(0);
}

TEST_F(BrandCardTest, ThePressCountsDownFourThreeTwoOneAndTheAnswerIsShown)
{
    api.server().setReply("order/pay", R"({"result":0,"reason":"ok"})");
    // The server holds its answer back until it is released, so the countdown can be followed
    // while the request is still open.
    api.server().setMode("order/pay", localplatform::ApiServer::Mode::Stall);
    h.tap(card->pwdTextField());
    h.type("8123 4567 8901 23");
    h.tap(card->rechangeBtn());
    h.settle();
    EXPECT_FALSE(card->rechangeBtn()->isEnabled());
    // The first title is read right after the press and one more after each second, which makes
    // five. The first four are the countdown; the fifth is checked on its own as the normal title.
    QStringList shown{card->rechangeBtn()->currentTitle()};
    for (int i = 0; i < 4; ++i) {
        h.advance(1000);
        shown << card->rechangeBtn()->currentTitle();
    }
    EXPECT_EQ(shown.mid(0, 4), (QStringList{">>4<<", ">>3<<", ">>2<<", ">>1<<"}));
    // The button works again although the answer is still held back, so it is the countdown and
    // not the answer that frees it.
    EXPECT_TRUE(card->rechangeBtn()->isEnabled());
    EXPECT_EQ(card->rechangeBtn()->currentTitle(), QString::fromUtf8("充值"));

    // One press makes one request, however long the answer takes.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo("order/pay") == 1; }));
    // Sent without its spaces, as card number and password alike.
    EXPECT_EQ(lastData("order/pay"), "account=10001&paytype=5&goodsid=40010&src=35&wmlflag=n"
                                     "&cardno=81234567890123&cardpwd=81234567890123&subbank=");
    api.server().releaseStalled();
    // The box shows the form's own success text, not the "ok" that the server gave as its reason.
    ASSERT_TRUE(waitFor([&] { return boxText(nav->view()) == QString::fromUtf8("充值成功"); }));
    EXPECT_EQ(card->pwdTextField()->text(), "");
    // The page stays open after a success, ready for another card, while the operator form closes
    // when its goods are paid.
    EXPECT_EQ(top(), card.get());
}

TEST_F(BrandCardTest, ARefusedCardIsToldInTheOverlay)
{
    api.server().setReply("order/pay", R"({"result":5,"reason":"充值卡密码错误"})");
    // Three characters are enough to be sent: the form has no minimum length and leaves the
    // verdict to the server.
    card->pwdTextField()->setText("111");
    h.tap(card->rechangeBtn());
    // The overlay is looked up by its tag in the window, since it lies over the navigation bar too
    // and not only in the page.
    ASSERT_TRUE(waitFor([&] { return h.window().viewWithTag(SSCardRechargeViewController::kOverlayTag) != nullptr; }));
    auto* overlay = dynamic_cast<CustomPointView*>(h.window().viewWithTag(SSCardRechargeViewController::kOverlayTag));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->tipLable()->text(), QString::fromUtf8("充值卡密码错误"));
    EXPECT_EQ(overlay->tipTitle()->text(), QString::fromUtf8("温馨提示"));
    EXPECT_EQ(overlay->frame(), h.window().frame());
    // A refusal also empties this field, unlike the operator form, which keeps its input.
    EXPECT_EQ(card->pwdTextField()->text(), "");
    h.advance(100);
    h.tap(overlay->backButton());
    h.finishAnimations();
    EXPECT_EQ(h.window().viewWithTag(SSCardRechargeViewController::kOverlayTag), nullptr);

    // An empty field sends nothing.
    h.advance(5000);
    // Five seconds have passed, more than the four of the countdown, so the button takes presses
    // again and the message comes from the empty field.
    h.tap(card->rechangeBtn());
    h.settle();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), QString::fromUtf8("请输入卡密码"));
    // The count is still that of the first press, so the empty field was stopped before sending.
    EXPECT_EQ(api.requestsTo("order/pay"), 1);
}
