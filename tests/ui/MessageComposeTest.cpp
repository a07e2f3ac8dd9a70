// The SMS composer screen: sent from the machine's modem when there is one, else handed to
// the desktop's program when there is one, shown for copying otherwise; it reports how it
// closed, and a sent message only when the modem sent it.
#include "platform/MessageComposer.h"
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Label.h"
#include "ui/MessageComposeViewController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Runs the SMS composer screen against a recording backend, which keeps the messages it is given.
// World sets up a case: the handler and modem names decide whether the screen sends, hands over or
// offers copying, and then the screen is presented. Tests tap its buttons and compare the recorded
// messages with the results that Presenter collected. Presenter also dismisses the composer as
// soon as it reports. A modem send stays open until the test supplies the answer through
// finishModemSend.
class Presenter : public ViewController, public MessageComposeViewControllerDelegate {
public:
    void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController*, MessageComposeResult r) override
    {
        results.append(r);
        dismissViewController(false);
    }
    // A list and not just the last value, so a test can see that the screen reported once, or not
    // yet at all.
    QList<MessageComposeResult> results;
};

struct World {
    // Members are destroyed in reverse order, so the harness and its window go last, after the
    // shared pointers below.
    UiHarness h;
    std::shared_ptr<RecordingMessageComposer> sms = std::make_shared<RecordingMessageComposer>();
    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
    std::shared_ptr<MessageComposeViewController> composer = std::make_shared<MessageComposeViewController>();

    // An empty name means there is no such program or modem. With both given, the modem is used
    // and the program gets nothing.
    explicit World(const QString& handler, const QString& modem = QString(),
                   const QStringList& recipients = {"13812345678", "10086"})
    {
        // The composer object already exists by now, made by its member initialiser. What matters
        // is that the backend, handler and modem are set before presentViewController shows the
        // screen.
        MessageComposer::install(sms);
        sms->setMessageHandler(handler);
        sms->setModemName(modem);
        h.window().setRootViewController(presenter);
        // A raw pointer, so it keeps nothing alive. World declares presenter before composer and
        // therefore lets go of composer first.
        composer->setMessageComposeDelegate(presenter.get());
        composer->setRecipients(recipients);
        composer->setBody("来试试这个电话");
        presenter->presentViewController(composer, false);
        h.settle();
    }
    // The installed backend is global; taking it out here keeps one case's recorder from serving
    // the next.
    ~World() { MessageComposer::install(nullptr); }
};

} // namespace

TEST(MessageCompose, WithAProgramForSmsTheEditedMessageIsHandedToIt)
{
    World w("phone-link.desktop");
    EXPECT_FALSE(w.composer->sendButton()->isHidden());
    EXPECT_TRUE(w.composer->copyTextButton()->isHidden());
    EXPECT_EQ(w.composer->recipientsField()->text(), QString("13812345678, 10086"));
    EXPECT_TRUE(w.composer->noteLabel()->text().contains("phone-link.desktop"));
    // Changed after the screen opened, so the message handed over must come from the text view and
    // not from the body set by World.
    w.composer->bodyView()->setText("改过的内容");
    w.h.tap(w.composer->sendButton());
    ASSERT_EQ(w.sms->handedOff().size(), 1);
    EXPECT_EQ(w.sms->handedOff()[0], (TextMessage{{"13812345678", "10086"}, "改过的内容"}));
    EXPECT_EQ(w.presenter->results, QList<MessageComposeResult>{MessageComposeResult::HandedOff});
    EXPECT_FALSE(w.presenter->presentedViewController());
}

TEST(MessageCompose, WithoutOneTheNumbersAndTextAreShownForCopying)
{
    World w("");
    EXPECT_TRUE(w.composer->sendButton()->isHidden());
    EXPECT_FALSE(w.composer->copyNumbersButton()->isHidden());
    w.h.tap(w.composer->copyNumbersButton());
    EXPECT_EQ(Pasteboard::string(), QString("13812345678, 10086"));
    w.h.tap(w.composer->copyTextButton());
    EXPECT_EQ(Pasteboard::string(), QString("来试试这个电话"));
    // Copying leaves the screen open and reports nothing until it is closed.
    EXPECT_TRUE(w.presenter->results.isEmpty());
    w.h.tap(w.composer->cancelButton());
    // Closing after a copy counts as Copied. In the failing program test nothing was copied, and
    // going back gives Cancelled.
    EXPECT_EQ(w.presenter->results, QList<MessageComposeResult>{MessageComposeResult::Copied});
    EXPECT_TRUE(w.sms->handedOff().isEmpty());
}

TEST(MessageCompose, AProgramThatFailsLeavesTheMessageForCopying)
{
    World w("broken.desktop");
    // Set once the screen is up, so the send button is still offered and the failure is met only
    // when it is tapped.
    w.sms->setHandOffFails(true);
    w.h.tap(w.composer->sendButton());
    EXPECT_TRUE(w.presenter->results.isEmpty());
    // After the failure the same screen turns to copying: the send button goes and the copy button
    // appears.
    EXPECT_TRUE(w.composer->sendButton()->isHidden());
    EXPECT_FALSE(w.composer->copyTextButton()->isHidden());
    w.h.backButton();
    EXPECT_EQ(w.presenter->results, QList<MessageComposeResult>{MessageComposeResult::Cancelled});
}

TEST(MessageCompose, WithAModemTheMessageIsSentFromItAndOnlyItsAnswerEndsTheScreen)
{
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent);
        World w("phone-link.desktop", "Pavo LTE X1");
        EXPECT_TRUE(w.composer->noteLabel()->text().contains("Pavo LTE X1"));
        EXPECT_TRUE(w.composer->copyTextButton()->isHidden());
        w.h.tap(w.composer->sendButton());
        // The first tap started the send, which stays pending, so this tap must not add a second
        // message and the back button must not close the screen.
        w.h.tap(w.composer->sendButton());
        w.h.backButton();
        EXPECT_TRUE(w.composer->isSending());
        EXPECT_TRUE(w.presenter->results.isEmpty()) << "a second tap or back while it sends does nothing";
        ASSERT_EQ(w.sms->modemSends().size(), 1);
        EXPECT_EQ(w.sms->modemSends()[0], (TextMessage{{"13812345678", "10086"}, "来试试这个电话"}));
        EXPECT_TRUE(w.sms->handedOff().isEmpty());
        // Supplies the modem's answer: true must end in Sent, false in Failed. The settle below
        // lets it reach the screen.
        ASSERT_TRUE(w.sms->finishModemSend(sent));
        w.h.settle();
        EXPECT_EQ(w.presenter->results,
                  QList<MessageComposeResult>{sent ? MessageComposeResult::Sent : MessageComposeResult::Failed});
    }
}

TEST(MessageCompose, RecipientsAreTypedAddedAndRemovedInTheirField)
{
    // Numbers may be parted by a comma, a full-width comma or semicolon, or spaces. The last case
    // yields four numbers, and the gap of spaces before 10010 yields no empty one.
    const struct {
        const char* typed;
        QStringList recipients;
    } cases[] = {
        {"", {}},
        {"13900001111", {"13900001111"}},
        {"13900001111, 10086", {"13900001111", "10086"}},
        {"13900001111，10086；95555  10010", {"13900001111", "10086", "95555", "10010"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        World w("");
        // Clears the two numbers World gives by default, which would otherwise mix with the typed
        // ones.
        w.composer->setRecipients({});
        w.h.tap(w.composer->recipientsField());
        w.h.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(w.composer->recipients(), c.recipients);
        EXPECT_EQ(w.composer->copyNumbersButton()->isEnabled(), !c.recipients.isEmpty());
        if (!c.recipients.isEmpty()) {
            w.h.tap(w.composer->copyNumbersButton());
            // Copied numbers are joined by ", " whatever was typed between them, so the last case
            // gives "13900001111, 10086, 95555, 10010".
            EXPECT_EQ(Pasteboard::string(), c.recipients.join(", "));
        }
    }
    // A number added to those given is sent with them.
    World w("phone-link.desktop");
    w.h.tap(w.composer->recipientsField());
    w.composer->recipientsField()->end(false);  // after the numbers given, as End puts it
    // The leading comma ends the number already there; without it the digits would run on into
    // 1008695555.
    w.h.type(", 95555");
    w.h.tap(w.composer->sendButton());
    ASSERT_EQ(w.sms->handedOff().size(), 1);
    EXPECT_EQ(w.sms->handedOff()[0].recipients, (QStringList{"13812345678", "10086", "95555"}));
}

TEST(MessageCompose, TheRecipientsPlaceholderIsShownWhole)
{
    World w("");
    w.composer->setRecipients({});
    TextField* field = w.composer->recipientsField();
    ASSERT_TRUE(field->text().isEmpty());
    // The room a line field gives its text: inside its frame, less its margins and the two
    // points it keeps on either side.
    QStyleOptionFrame o;
    o.initFrom(field);
    o.rect = field->rect();
    // A field without a frame gets line width 0, so the style takes off no border that is not
    // drawn.
    o.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, field) : 0;
    const QRect inside =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &o, field).marginsRemoved(field->textMargins());
    // With 200 points inside, for example, a placeholder up to 196 wide passes.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholder()), inside.width() - 4)
        << field->placeholder().toStdString();
}

TEST(MessageCompose, WhatIsTypedAtOnceGoesToTheRecipientsOrAfterTheText)
{
    // As the handset's composer opens: keys on the recipients while there are none, else at
    // the end of the text.
    const struct {
        const char* what;
        QStringList given;
        QStringList recipients;
        QString body;
    } cases[] = {
        {"no recipients", {}, {"13900001111"}, "来试试这个电话"},
        {"recipients given", {"10086"}, {"10086"}, "来试试这个电话13900001111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recipients go in through World, before the screen is presented, because the place
        // for the first keys depends on them.
        World w("", QString(), c.given);
        // No field is tapped first, so the digits land wherever the opened screen put the focus.
        w.h.type("13900001111");
        EXPECT_EQ(w.composer->recipients(), c.recipients);
        EXPECT_EQ(w.composer->body(), c.body);
    }
}
