#pragma once

#include "ui/Weak.h"
#include "ui/Window.h"

#include <QStringList>

namespace ui {

class AlertView;
class Button;
class Label;
class TextField;

class AlertViewDelegate : public Referent {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) { (void)alert, (void)buttonIndex; }
    virtual void willPresentAlertView(AlertView* alert) { (void)alert; }
    virtual void didPresentAlertView(AlertView* alert) { (void)alert; }
    virtual void alertViewWillDismissWithButtonIndex(AlertView* alert, int buttonIndex) { (void)alert, (void)buttonIndex; }
    virtual void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) { (void)alert, (void)buttonIndex; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// The handset's alert, inside the window: a dimmed window and a centred box with a title,
// a message, optional text fields and buttons. Button indexes: the cancel button is 0 when
// there is one, the other buttons follow in order. A tap on a button tells the delegate
// the index, then the alert fades away and deletes itself. Enter presses the first other
// button (the cancel button when there is none); Esc presses the cancel button (the only
// button when there is no cancel button).
//
// Alerts come in the order of their events: an alert with buttons shown while another one is
// up waits until that one is answered (the person reads the first event first), and a box
// without buttons (a progress box) steps aside while an alert with buttons is up, so that
// nothing waits under a question.
class AlertView : public View, public OverlayKeyHandler {
public:
    // How much of the title and the message is shown (message() keeps the whole text).
    static constexpr int kMostTitleShown = 200;
    static constexpr int kMostMessageShown = 2000;

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    QString title() const { return title_; }
    void setTitle(const QString& t);
    QString message() const { return message_; }
    void setMessage(const QString& m);
    void setDelegate(AlertViewDelegate* d) { delegate_ = d; }
    // Called with the button index, besides the delegate.
    void setOnClick(std::function<void(int buttonIndex)> fn) { onClick_ = std::move(fn); }

    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const { return titles_.value(index); }
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;
    Button* buttonAtIndex(int index) const { return buttons_.value(index); }

    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);
    TextField* textFieldAtIndex(int index) const { return fields_.value(index); }

    // Shows the alert over the key window (or the main window).
    void show();
    // A new alert with that tag, shown at once; it deletes itself when it goes.
    static AlertView* showTagged(int tag, const QString& title, const QString& message, AlertViewDelegate* delegate,
                                 const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    // Closes it as if `buttonIndex` had been chosen, without the clicked call.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // Taps the button (what the keys and the buttons do).
    void clickButtonAtIndex(int index);
    bool isShown() const { return shown_; }
    // Shown, but behind an alert with buttons that came before it.
    bool isWaiting() const { return waiting_; }
    View* box() const { return box_; }
    Label* titleLabel() const { return titleLabel_; }
    // A box of this frame (in the window) instead of one sized to its content.
    void setFixedBoxFrame(const QRectF& frame);

    // Alerts on screen, the newest last.
    static QList<AlertView*> visibleAlerts();
    // The alert on screen of that tag (the oldest when several are); null when none is.
    static AlertView* visibleAlert(int tag);

    bool overlayBack() override;
    bool overlayAccept() override;
    void layoutSubviews() override;

private:
    void rebuild();
    void present();
    bool hasButtons() const { return !titles_.isEmpty(); }
    // After an alert with buttons went: the next waiting one, else the boxes that stepped aside.
    static void showWhatWaits();
    QString title_, message_;
    Weak<AlertViewDelegate> delegate_;
    std::function<void(int)> onClick_;
    QStringList titles_;
    int cancelIndex_ = -1;
    AlertViewStyle style_ = AlertViewStyle::Default;
    View* box_ = nullptr;
    Label* titleLabel_ = nullptr;
    Label* messageLabel_ = nullptr;
    QList<Button*> buttons_;
    QList<TextField*> fields_;
    bool shown_ = false, dismissing_ = false, waiting_ = false, steppedAside_ = false;
    QRectF fixedBox_;
};

class ActionSheet;

class ActionSheetDelegate : public Referent {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) { (void)sheet, (void)buttonIndex; }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet* sheet, int buttonIndex) { (void)sheet, (void)buttonIndex; }
};

// A column of buttons that slides up from the bottom of the window. Button indexes: the
// destructive button first, then the others, the cancel button last. Esc presses cancel.
class ActionSheet : public View, public OverlayKeyHandler {
public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});
    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const { return titles_.value(index); }
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    Button* buttonAtIndex(int index) const { return buttons_.value(index); }
    void setOnClick(std::function<void(int)> fn) { onClick_ = std::move(fn); }

    // Shows the sheet over the window of `view` (or the main window).
    void showInView(QWidget* view);
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    void clickButtonAtIndex(int index);
    bool overlayBack() override;
    View* panel() const { return panel_; }

private:
    void build();
    QString title_;
    Weak<ActionSheetDelegate> delegate_;
    std::function<void(int)> onClick_;
    QStringList titles_;
    int cancelIndex_ = -1, destructiveIndex_ = -1;
    View* panel_ = nullptr;
    QList<Button*> buttons_;
    bool dismissing_ = false;
};

} // namespace ui
