#pragma once

#include "platform/MessageComposer.h"
#include "ui/StyleSheet.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

namespace ui {

class Button;
class Label;
class TextField;
class TextView;
class MessageComposeViewController;

// How the composer closed: sent from the machine's modem (only the modem can say a message
// was sent), given to the desktop's SMS program, copied by the subscriber, not sent (the
// modem failed), or dropped.
enum class MessageComposeResult { Cancelled, Failed, HandedOff, Copied, Sent };

class MessageComposeViewControllerDelegate : public Referent {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController* controller,
                                                                 MessageComposeResult result) = 0;
};

// The system's SMS composer, presented by a screen: the recipients (a field where numbers are
// typed, added or removed, separated by commas or spaces), the text (editable), and a send
// button that sends the message from the machine's modem, or else hands it to
// the desktop's "sms:" program (MessageComposer); where there is neither or the hand-over
// fails, the numbers and the text are shown with buttons that copy them. The presenter
// dismisses it when the delegate hears the result.
class MessageComposeViewController : public ViewController {
public:
    MessageComposeViewController();

    static bool canSendText() { return MessageComposer::shared().canSendText(); }

    void setMessageComposeDelegate(MessageComposeViewControllerDelegate* d) { delegate_ = d; }
    MessageComposeViewControllerDelegate* messageComposeDelegate() const { return delegate_; }
    // The numbers in the recipients' field as it stands.
    QStringList recipients() const;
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
    TextField* recipientsField() const { return recipientsField_; }
    Label* noteLabel() const { return note_; }
    TextView* bodyView() const { return bodyView_; }
    QString handler() const { return handler_; }
    QString modem() const { return modem_; }
    bool isSending() const { return sending_; }

    void cancel();
    void sendMessage();
    void copyNumbers();
    void copyText();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool handleBack() override;


private:
    void finish(MessageComposeResult result);
    // What is sent or copied: the recipients and the text as they stand.
    TextMessage current() const;
    void recipientsChanged();
    void sendThroughModem();
    void showCopyPanel(const QString& note);
    TextMessage message_;
    Weak<MessageComposeViewControllerDelegate> delegate_;
    QColor barTint_ = style::accent.color();
    QString handler_;
    QString modem_;
    bool sending_ = false;
    bool copied_ = false;
    bool finished_ = false;
    bool keysPlaced_ = false;
    View* bar_ = nullptr;
    Button* cancel_ = nullptr;
    Button* send_ = nullptr;
    Button* copyNumbers_ = nullptr;
    Button* copyText_ = nullptr;
    TextField* recipientsField_ = nullptr;
    Label* note_ = nullptr;
    TextView* bodyView_ = nullptr;
};

} // namespace ui
