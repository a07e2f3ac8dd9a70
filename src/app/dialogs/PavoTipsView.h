#pragma once

#include "app/dialogs/CustomAlertAnimation.h"
#include "ui/Button.h"
#include "ui/Weak.h"
#include "ui/Window.h"

#include <QFont>
#include <QList>

#include <memory>
#include <optional>

// The description of one button of a PavoTipsView; every field is optional (a null text,
// an invalid colour, a null image or no font leaves the button's own).
struct PavoTipsButton {
    QString title;
    QColor titleColor, titleHilghtColor;
    QColor backgroundColor;
    std::optional<QFont> titleFont;
    ui::Image backgroundImage, backgroundHilghtImage;
    ui::Image image, hilghtImage;
    int textAlignment = 0;  // the text alignment of the title: 0 left, 1 centre, 2 right, 3 justified, 4 natural

    static PavoTipsButton titled(const QString& title)
    {
        PavoTipsButton b;
        b.title = title;
        return b;
    }
};

class PavoTipsView;

class PavoTipsViewDelegate : public ui::Referent {
public:
    virtual ~PavoTipsViewDelegate() = default;
    // After a button closed the window: 0 the close button, 1 on the described buttons.
    virtual void pavoTipsView(PavoTipsView* view, int didDismissWithButtonIndex) = 0;
};

// A tip in a second key window over the application window (dark at alpha 0.8): a white
// panel with a close button, an optional title and message, and the described buttons,
// popped in and faded out by a CustomAlertAnimation. It owns itself while shown and is
// deleted once it has gone.
class PavoTipsView : public ui::Window, public CustomAlertAnimationDelegate {
public:
    enum TipsType { PhoneTip = 0, QQTip = 1 };
    static constexpr int kCloseButtonTag = 100000;
    static constexpr int kNoButton = 2147483647;

    // `host`: the window it lies over; null: the application's main window.
    PavoTipsView(const QString& title, const QString& message, int tipsType, PavoTipsViewDelegate* delegate,
                 const QList<PavoTipsButton>& buttons, ui::Window* host = nullptr);
    ~PavoTipsView() override;

    // Logs the tip's analytics event, makes the window key and visible and pops the panel in.
    void show();
    // Closes without a button (the delegate is not told).
    void dismiss();

    int tipstype() const { return tipstype_; }
    PavoTipsViewDelegate* delegate() const { return delegate_; }
    void setDelegate(PavoTipsViewDelegate* d) { delegate_ = d; }
    ui::View* tipsView() const { return tipsView_; }
    double height() const { return height_; }
    int index() const { return index_; }
    int clickIndex() const { return clickIndex_; }

    static ui::HorizontalAlignment contentHorizontalAlignmentFromTextAlignment(int alignment);

    void dismissCustonmizedAlertAnimationIsOverWithView(QWidget* view) override;
    bool overlayBack() override;

private:
    void createViewWithTitle(const QString& title, const QString& message, const QList<PavoTipsButton>& buttons);
    void addTipsButton(const PavoTipsButton& description);
    void buttonClicked(int tag);
    int tipstype_;
    ui::Weak<PavoTipsViewDelegate> delegate_;
    ui::View* tipsView_ = nullptr;
    double height_ = 0;
    int index_ = 0;
    int clickIndex_ = kNoButton;
    bool closing_ = false;
    std::unique_ptr<CustomAlertAnimation> tipsAnimation_;
    QPointer<ui::Window> host_;
};
