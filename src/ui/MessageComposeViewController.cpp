/*
 * Shows a text message for editing and sends it by one of three routes: the machine's modem,
 * another program that takes the message over, or the pasteboard. loadView builds the controls
 * from the stored message, and viewDidLoad then picks the route and shows the matching buttons and
 * note. Once the controls exist, the recipients and text are read from them and no longer from the
 * stored message. Sending, cancelling and going back all end in finish, which reports one result
 * to the delegate, or dismisses the screen itself when there is none.
 */
#include "ui/MessageComposeViewController.h"

#include "ui/Button.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcComposer, "pavo.ui.composer")

namespace ui {

namespace {
Button* panelButton(const QString& title, const QRectF& frame, QWidget* parent)
{
    auto* b = new Button(frame, ButtonType::Custom, parent);
    b->setTitle(title);
    b->setTitleFont(Font::boldSystem(15));
    b->setTitleColor(Qt::white);
    b->setTitleColor(rgb(220, 228, 240), StateHighlighted);
    b->setTitleColor(rgb(200, 200, 200), StateDisabled);
    b->setBackgroundColor(style::accent.color());
    b->setCornerRadius(style::buttonCornerRadius);
    return b;
}
} // namespace

MessageComposeViewController::MessageComposeViewController() = default;

// May be called before or after the view is built: the stored list fills the field in loadView,
// and an existing field is rewritten here. The buttons are then refreshed explicitly, so they
// don't depend on the field reporting a change made by code.
void MessageComposeViewController::setRecipients(const QStringList& recipients)
{
    message_.recipients = recipients;
    if (recipientsField_) {
        recipientsField_->setText(recipients.join(QStringLiteral(", ")));
        recipientsChanged();
    }
}

QStringList MessageComposeViewController::recipients() const
{
    if (!recipientsField_)
        return message_.recipients;
    // A run of separators counts as one, and empty parts are dropped: "111, 222；333," gives 111,
    // 222 and 333. Whitespace also separates, so a number typed as "111 222" becomes two
    // recipients.
    static const QRegularExpression separators(QStringLiteral("[,，;；、\\s]+"));
    return recipientsField_->text().split(separators, Qt::SkipEmptyParts);
}

TextMessage MessageComposeViewController::current() const
{
    // Starts from the stored message to keep its other fields, then replaces recipients and body
    // with what the user sees now.
    TextMessage m = message_;
    m.recipients = recipients();
    m.body = body();
    return m;
}

void MessageComposeViewController::recipientsChanged()
{
    // Also reached from setRecipients, so each button is checked before use. While a modem send is
    // under way, the send button must stay disabled whatever the field holds.
    if (copyNumbers_)
        copyNumbers_->setEnabled(!recipients().isEmpty());
    // The modem needs a number to send to; a program asks for one itself.
    if (send_ && !modem_.isEmpty() && !sending_)
        send_->setEnabled(!recipients().isEmpty());
}

QString MessageComposeViewController::body() const
{
    return bodyView_ ? bodyView_->text() : message_.body;
}

void MessageComposeViewController::setBody(const QString& body)
{
    message_.body = body;
    if (bodyView_)
        bodyView_->setText(body);
}

void MessageComposeViewController::setBarTintColor(const QColor& c)
{
    barTint_ = c;
    if (bar_)
        bar_->setBackgroundColor(c);
}

void MessageComposeViewController::loadView()
{
    auto* root = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    root->setBackgroundColor(rgb(244, 244, 246));
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    bar_ = new View(QRectF(0, 0, style::windowWidth, 44), root);
    bar_->setBackgroundColor(barTint_);
    bar_->setAutoresizingMask(FlexibleWidth);
    auto* title = new Label(QRectF(80, 0, 160, 44), bar_);
    title->setText(QStringLiteral("新信息"));
    title->setFont(Font::boldSystem(18));
    title->setTextColor(Qt::white);
    title->setTextAlignment(TextAlignment::Center);
    cancel_ = makeBarButton(QStringLiteral("取消"), [this] { cancel(); });
    bar_->addSubview(cancel_);
    cancel_->setFrame(QRectF(8, 7, cancel_->frame().width(), 30));
    send_ = makeBarButton(QStringLiteral("发送"), [this] { sendMessage(); });
    bar_->addSubview(send_);
    // The button's own width fixes its left edge so that its right edge stays at 312: a width of
    // 50 gives x = 262.
    send_->setFrame(QRectF(312 - send_->frame().width(), 7, send_->frame().width(), 30));

    auto* to = new Label(QRectF(10, 52, 60, 24), root);
    to->setText(QStringLiteral("收件人:"));
    to->setFont(Font::system(15));
    to->setTextColor(rgb(108, 108, 108));
    recipientsField_ = new TextField(QRectF(70, 50, 240, 28), root);
    recipientsField_->setFont(Font::system(15));
    recipientsField_->setPlaceholder(QStringLiteral("手机号码，多个号码用逗号分开"));
    recipientsField_->setKeyboardType(KeyboardType::NumbersAndPunctuation);
    recipientsField_->setClearButtonMode(ClearButtonMode::WhileEditing);
    recipientsField_->setText(message_.recipients.join(QStringLiteral(", ")));
    recipientsField_->addTarget(ControlEvent::EditingChanged, [this](QWidget*) { recipientsChanged(); });
    auto* line = new View(QRectF(0, 82, style::windowWidth, 0.5), root);
    line->setBackgroundColor(rgb(200, 200, 200));

    bodyView_ = new TextView(QRectF(10, 90, 300, 160), root);
    bodyView_->setBackgroundColor(Qt::white);
    bodyView_->setEditable(true);
    bodyView_->setCornerRadius(6);
    bodyView_->setFont(Font::system(15));
    bodyView_->setText(message_.body);

    note_ = new Label(QRectF(10, 258, 300, 54), root);
    note_->setFont(Font::system(13));
    note_->setTextColor(rgb(108, 108, 108));
    note_->setNumberOfLines(3);
    note_->setLineBreakMode(LineBreakMode::CharWrap);

    copyNumbers_ = panelButton(QStringLiteral("复制号码"), QRectF(10, 320, 145, 40), root);
    copyNumbers_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { copyNumbers(); });
    copyText_ = panelButton(QStringLiteral("复制内容"), QRectF(165, 320, 145, 40), root);
    copyText_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { copyText(); });
    setView(root);
}

void MessageComposeViewController::viewDidLoad()
{
    // The modem takes precedence; a handler program is looked up only when the modem name is
    // empty.
    modem_ = MessageComposer::shared().modemName();
    if (!modem_.isEmpty()) {
        copyNumbers_->setHidden(true);
        copyText_->setHidden(true);
        note_->setText(QStringLiteral("点“发送”后，由本机的 %1 发送这条短信。").arg(modem_));
        // Must follow the assignment of modem_, which decides whether an empty recipient list
        // disables the send button.
        recipientsChanged();
        return;
    }
    handler_ = MessageComposer::shared().messageHandler();
    if (handler_.isEmpty()) {
        send_->setHidden(true);
        showCopyPanel(QStringLiteral("本机没有可发送短信的程序。请复制号码和内容，用手机发送。"));
    } else {
        copyNumbers_->setHidden(true);
        copyText_->setHidden(true);
        note_->setText(QStringLiteral("点“发送”后，由 %1 发送这条短信。").arg(handler_));
    }
    recipientsChanged();
}

void MessageComposeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The focus is placed only on the first appearance, so coming back to this screen does not
    // move the user's cursor.
    if (keysPlaced_)
        return;
    keysPlaced_ = true;
    // As the handset's composer opens: the keys on the recipients while there are none, else
    // at the end of the text.
    if (recipients().isEmpty()) {
        recipientsField_->becomeFirstResponder();
    } else {
        bodyView_->moveCursor(QTextCursor::End);
        bodyView_->setFocus(Qt::OtherFocusReason);
    }
}

void MessageComposeViewController::showCopyPanel(const QString& note)
{
    note_->setText(note);
    copyNumbers_->setHidden(false);
    copyText_->setHidden(false);
}

void MessageComposeViewController::cancel()
{
    // Text or numbers already copied may still be sent by hand, so leaving after a copy is
    // reported differently from a plain cancel.
    finish(copied_ ? MessageComposeResult::Copied : MessageComposeResult::Cancelled);
}

void MessageComposeViewController::sendMessage()
{
    if (sending_ || finished_)
        return;
    if (!modem_.isEmpty()) {
        sendThroughModem();
        return;
    }
    QString error;
    if (MessageComposer::shared().handOff(current(), &error)) {
        finish(MessageComposeResult::HandedOff);
        return;
    }
    // The program did not take it: the subscriber can still copy it.
    qCWarning(lcComposer).noquote() << "hand-off failed:" << error;
    // The composer stays open without a result; leaving it later reports Copied or Cancelled
    // through cancel.
    send_->setHidden(true);
    showCopyPanel(QStringLiteral("短信程序没有打开。请复制号码和内容，用手机发送。"));
}

void MessageComposeViewController::sendThroughModem()
{
    const TextMessage m = current();
    if (m.recipients.isEmpty())
        return;
    // Set before the modem is called: it blocks a second send, makes handleBack wait and keeps
    // recipientsChanged from enabling the button again.
    sending_ = true;
    send_->setEnabled(false);
    cancel_->setEnabled(false);
    note_->setText(QStringLiteral("正在发送…"));
    // The screen may be gone when the modem answers.
    QPointer<QObject> self(this);
    MessageComposer::shared().sendThroughModem(m, [this, self](bool sent, const QString& error) {
        // Must come before any member is touched, since the captured this may already be
        // destroyed; self reads null in that case.
        if (!self)
            return;
        sending_ = false;
        if (!sent)
            qCWarning(lcComposer).noquote() << "the modem did not send:" << error;
        finish(sent ? MessageComposeResult::Sent : MessageComposeResult::Failed);
    });
}

void MessageComposeViewController::copyNumbers()
{
    Pasteboard::setString(recipients().join(QStringLiteral(", ")));
    copied_ = true;
    note_->setText(QStringLiteral("号码已复制。"));
}

void MessageComposeViewController::copyText()
{
    Pasteboard::setString(body());
    copied_ = true;
    note_->setText(QStringLiteral("内容已复制。"));
}

bool MessageComposeViewController::handleBack()
{
    // Returning true without cancelling keeps the screen open, so that the result reported is the
    // modem's and not a cancel.
    if (sending_)
        return true;  // the modem's answer ends it
    cancel();
    return true;
}

void MessageComposeViewController::finish(MessageComposeResult result)
{
    // The delegate dismisses the composer; a second tap while it leaves must not report again.
    if (finished_)
        return;
    // Set before the delegate is called, so a call back into finish from there returns at once.
    finished_ = true;
    if (delegate_)
        delegate_->messageComposeViewControllerDidFinishWithResult(this, result);
    else
        dismissViewController(true);
}

} // namespace ui
