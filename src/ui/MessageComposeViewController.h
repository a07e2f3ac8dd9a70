#pragma once

#include "platform/MessageComposer.h"
#include "ui/StyleSheet.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

namespace ui {

class Button;
class Label;
class TextView;
class MessageComposeViewController;

// How the composer closed. A desktop sends nothing itself, so there is no "sent": the
// message was given to the desktop's SMS program, copied by the subscriber, or dropped.
enum class MessageComposeResult { Cancelled, Failed, HandedOff, Copied };

class MessageComposeViewControllerDelegate : public Referent {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController* controller,
                                                                 MessageComposeResult result) = 0;
};

// The system's SMS composer, presented by a screen: the recipients, the text (editable),
// and either a send button that hands the message to the desktop's "sms:" program
// (MessageComposer) or, where there is none or it fails, the numbers and the text shown
// with buttons that copy them. The presenter dismisses it when the delegate hears the
// result.
class MessageComposeViewController : public ViewController {
public:
    MessageComposeViewController();

    static bool canSendText() { return MessageComposer::shared().canSendText(); }

    void setMessageComposeDelegate(MessageComposeViewControllerDelegate* d) { delegate_ = d; }
    MessageComposeViewControllerDelegate* messageComposeDelegate() const { return delegate_; }
    QStringList recipients() const { return message_.recipients; }
    void setRecipients(const QStringList& recipients);
    QString body() const;
    void setBody(const QString& body);
    void setBarTintColor(const QColor& c);

    // Parts, for tests and the gallery.
    View* bar() const { return bar_; }
    Button* cancelButton() const { return cancel_; }
    Button* sendButton() const { return send_; }
    Button* copyNumbersButton() const { return copyNumbers_; }
    Button* copyTextButton() const { return copyText_; }
    Label* recipientsLabel() const { return recipientsLabel_; }
    Label* noteLabel() const { return note_; }
    TextView* bodyView() const { return bodyView_; }
    QString handler() const { return handler_; }

    void cancel();
    void sendMessage();
    void copyNumbers();
    void copyText();

    void loadView() override;
    void viewDidLoad() override;
    bool handleBack() override;

    QString layoutClassName() const override { return QStringLiteral("MessageComposeViewController"); }

private:
    void finish(MessageComposeResult result);
    void showCopyPanel(const QString& note);
    TextMessage message_;
    Weak<MessageComposeViewControllerDelegate> delegate_;
    QColor barTint_ = style::brandBlue.color();
    QString handler_;
    bool copied_ = false;
    bool finished_ = false;
    View* bar_ = nullptr;
    Button* cancel_ = nullptr;
    Button* send_ = nullptr;
    Button* copyNumbers_ = nullptr;
    Button* copyText_ = nullptr;
    Label* recipientsLabel_ = nullptr;
    Label* note_ = nullptr;
    TextView* bodyView_ = nullptr;
};

} // namespace ui
