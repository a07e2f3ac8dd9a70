#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"
#include "ui/Window.h"

#include <QString>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class SystemAlertView;

// Told when the pop-up has gone (1 s after the answer): 1 the message's button or text, 0
// the close control.
class SystemAlerViewDelegate : public ui::Referent {
public:
    virtual ~SystemAlerViewDelegate() = default;
    virtual void systemAlerViewDismissWithButtonIndex(SystemAlertView* view, int buttonIndex) = 0;
};

// The pop-up in which the dial screen shows the newest system message: a card with a
// title, a text, a button that follows the message's link and a close control, over the
// whole window darkened. It drops in from the top edge and rises out again. Each filling
// stores the time in "kSystemAlertShowDate", so that the owner shows it at most once a
// day. It stays on the window until its owner removes it.
class SystemAlertView : public ui::View, public ui::OverlayKeyHandler {
public:
    static constexpr double kAnimationSeconds = 0.45;
    static constexpr qint64 kReportDelayMs = 1000;

    SystemAlertView(const QString& title, const QString& message, const QString& okButton, const QString& goPage,
                    SystemAlerViewDelegate* delegate);
    ~SystemAlertView() override;

    // Refills the pop-up; ignored while it is going.
    void refreshWithTitle(const QString& title, const QString& message, const QString& okButton,
                          const QString& goPage);
    void show();
    void dismiss();
    void goNext();
    void cancelView();
    void endDismiss();

    QString noticeTitle() const { return noticeTitle_; }
    QString noticeMsg() const { return noticeMsg_; }
    QString goTitle() const { return goTitle_; }
    QString goPageIndex() const { return goPageIndex_; }
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int chooseIndex() const { return chooseIndex_; }
    int redirectType() const { return redirectType_; }
    void setRedirectType(int type) { redirectType_ = type; }
    bool willDismiss() const { return willDismiss_; }
    SystemAlerViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SystemAlerViewDelegate* d) { delegate_ = d; }

    ui::View* contentView() const { return contentView_; }
    QRectF normalRect() const { return normalRect_; }
    ui::ImageView* backgroundView() const { return background_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* messageLabel() const { return messageLabel_; }
    ui::Button* goButton() const { return goButton_; }
    ui::Button* textArea() const { return textArea_; }
    ui::Button* closeArea() const { return closeArea_; }

    // Esc closes the message as its close control does; Enter answers it as its button.
    bool overlayBack() override;
    bool overlayAccept() override;

    // The message block's height for a message measured `measured` points high.
    static double messageBlockHeight(double measured);

private:
    ui::Weak<SystemAlerViewDelegate> delegate_;
    ui::View* contentView_ = nullptr;
    ui::ImageView* background_ = nullptr;
    ui::Label* titleLabel_ = nullptr;
    ui::Label* messageLabel_ = nullptr;
    ui::Button* goButton_ = nullptr;
    ui::ImageView* closeImage_ = nullptr;
    ui::Button* textArea_ = nullptr;
    ui::Button* closeArea_ = nullptr;
    QRectF normalRect_;
    bool willDismiss_ = false;
    int cancelButtonIndex_ = 0;
    int chooseIndex_ = 0;
    int redirectType_ = 0;
    QString noticeTitle_, noticeMsg_, goTitle_, goPageIndex_;
    TimerId reportTimer_ = 0;
};
