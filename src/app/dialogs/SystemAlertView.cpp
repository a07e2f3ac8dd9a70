/*
 * Fills a message card, drops it in from above the window and reports one answer after it has
 * left. refreshWithTitle() creates the card's parts on its first call and refits the same parts on
 * later ones, with normalRect_ as the resting place that both animations refer to. goNext() and
 * cancelView() store their answer in chooseIndex_ and share dismiss(), which starts the rise and
 * schedules endDismiss(). From that moment willDismiss_ shuts out further answers and refills.
 */
#include "app/dialogs/SystemAlertView.h"

#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"
#include "ui/Window.h"

#include <QPointer>

using namespace ui;

namespace {
constexpr double kCardX = 23;
constexpr double kCardWidth = 274;
constexpr double kTallCard = 349;  // above this the background stretches below its head
constexpr double kBackgroundHead = 100;

QRectF screenBounds()
{
    if (Window* w = Window::mainWindow())
        return w->bounds();
    return QRectF(0, 0, style::windowWidth, style::windowHeight);
}
} // namespace

SystemAlertView::SystemAlertView(const QString& title, const QString& message, const QString& okButton,
                                 const QString& goPage, SystemAlerViewDelegate* delegate)
    : View(screenBounds())
{
    setBackgroundColor(QColor(0, 0, 0, qRound(0.8 * 255)));
    // Must come before the next statement, which needs the contentView_ and normalRect_ created
    // here.
    refreshWithTitle(title, message, okButton, goPage);
    // Parks the card exactly its own height above the top edge, without animation, until show()
    // brings it down.
    Animator::performWithoutAnimation([&] { contentView_->setFrame(normalRect_.translated(0, -normalRect_.height())); });
    delegate_ = delegate;
}

SystemAlertView::~SystemAlertView()
{
    // Zero means that no report is pending. Cancelling keeps the scheduler from holding a callback
    // for a view that is gone.
    if (reportTimer_ != 0)
        Scheduler::shared().cancel(reportTimer_);
}

// Adds 40 points of room and clamps the result to 165 to 250. A measured 150 gives 190, 100 gives
// 165 and 230 gives 250; the limits 125 and 210 meet the clamped values without a jump.
double SystemAlertView::messageBlockHeight(double measured)
{
    if (measured > 210)
        return 250;
    if (measured < 125)
        return 165;
    return measured + 40;
}

void SystemAlertView::refreshWithTitle(const QString& title, const QString& message, const QString& okButton,
                                       const QString& goPage)
{
    if (willDismiss_)
        return;
    settings::systemAlertShowDate.setValue(Clock::shared().now());

    const TextMetrics& metrics = TextMetrics::shared();
    const double block = message.isEmpty()
                             ? 165
                             : messageBlockHeight(
                                   metrics.size(message, Font::system(style::typeDetail), QSizeF(210, 210), LineBreakMode::WordWrap).height());
    const double titleHeight = metrics.size(title, Font::system(style::typeRow), QSizeF(210, 40), LineBreakMode::WordWrap).height() + 15;
    // A title measured 20 high gives 35, and a message of 100 gives a block of 165, so the card is
    // 35 + 165 + 139 = 339 and not tall. A message of 150 makes it 364, which passes kTallCard.
    const double cardHeight = titleHeight + block + 139;
    normalRect_ = QRectF(kCardX, 0, kCardWidth, cardHeight);
    const bool tall = cardHeight > kTallCard;

    // Created once, so that a refill does not connect the touch handlers a second time.
    if (!contentView_) {
        contentView_ = new View(normalRect_);
        background_ = new ImageView(QRectF());
        titleLabel_ = new Label(QRectF());
        titleLabel_->setFont(Font::system(style::typeRow));
        titleLabel_->setTextColor(QColor(241, 58, 76));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        messageLabel_ = new Label(QRectF());
        messageLabel_->setFont(Font::system(style::typeDetail));
        messageLabel_->setTextColor(QColor(67, 67, 67));
        messageLabel_->setTextAlignment(TextAlignment::Left);
        messageLabel_->setNumberOfLines(0);
        goButton_ = new Button(QRectF());
        goButton_->setBackgroundImage(Image::named(QStringLiteral("notice_okBtn.png")));
        goButton_->setTitleColor(Qt::white);
        goButton_->setTitleFont(Font::system(style::typeBody));
        goButton_->addTarget(ControlEvent::TouchDown, [this](QWidget*) { goNext(); });
        closeImage_ = new ImageView(QRectF(238, 30, 35, 35));
        closeImage_->setImage(Image::named(QStringLiteral("notice_cancelBtn.png")));
        textArea_ = new Button(QRectF());
        textArea_->addTarget(ControlEvent::TouchDown, [this](QWidget*) { goNext(); });
        closeArea_ = new Button(QRectF(173, 30, 100, 100));
        closeArea_->addTarget(ControlEvent::TouchDown, [this](QWidget*) { cancelView(); });
        // The order is the stacking order. The two touch areas come last to lie over the labels
        // and the close image, and closeArea_ comes after textArea_ so that it wins where they
        // overlap, at x 173 to 273 and y 100 to 130.
        for (QWidget* part : std::initializer_list<QWidget*>{background_, titleLabel_, messageLabel_, goButton_,
                                                            closeImage_, textArea_, closeArea_})
            contentView_->addSubview(part);
        addSubview(contentView_);
    } else {
        contentView_->setFrame(normalRect_);
    }

    const Image bg = Image::named(QStringLiteral("notice_bg.png"));
    background_->setImage(tall ? bg.stretchable(0, int(kBackgroundHead)) : bg);
    background_->setFrame(QRectF(0, 0, kCardWidth, cardHeight));
    titleLabel_->setText(title);
    titleLabel_->setFrame(QRectF(27, 100, 210, titleHeight));
    const double messageHeight = block - 15;
    messageLabel_->setText(message);
    // Starts 10 points above the title's bottom edge, using up part of the 15 points added to the
    // title's height.
    messageLabel_->setFrame(QRectF(27, titleLabel_->frame().bottom() - 10, 210, messageHeight));
    goButton_->setTitle(okButton);
    goButton_->setFrame(QRectF(171, cardHeight - (tall ? 50 : 47), 83, 35));
    // Ends 64 points above the card's bottom edge, clear of goButton_, which starts 50 or 47
    // points above it.
    textArea_->setFrame(QRectF(17, 100, 286, titleHeight + messageHeight - 10));

    goTitle_ = okButton;
    noticeTitle_ = title;
    noticeMsg_ = message;
    goPageIndex_ = goPage;
    cancelButtonIndex_ = 0;
    chooseIndex_ = 0;
}

void SystemAlertView::show()
{
    Analytics::event(QStringLiteral("SystemMessageShow"));
    AnimationOptions options;
    options.curve = Curve::EaseInOut;
    Animator::animate(QStringLiteral("SystemAlertShow"), kAnimationSeconds, options,
                      [this] { contentView_->setFrame(normalRect_); });
}

void SystemAlertView::goNext()
{
    if (willDismiss_)
        return;
    Analytics::event(QStringLiteral("SystemMessageConfirm"));
    chooseIndex_ = 1;
    dismiss();
}

void SystemAlertView::cancelView()
{
    if (willDismiss_)
        return;
    Analytics::event(QStringLiteral("SystemMessageCancel"));
    chooseIndex_ = cancelButtonIndex_;
    dismiss();
}

bool SystemAlertView::overlayBack()
{
    cancelView();
    return true;
}

bool SystemAlertView::overlayAccept()
{
    goNext();
    return true;
}

// Called directly, it leaves chooseIndex_ as the last filling set it, so the delegate receives 0
// as for the close control.
void SystemAlertView::dismiss()
{
    if (willDismiss_)
        return;
    willDismiss_ = true;
    AnimationOptions options;
    options.curve = Curve::EaseInOut;
    Animator::animate(QStringLiteral("SystemAlertDismiss"), kAnimationSeconds, options,
                      [this] { contentView_->setFrame(normalRect_.translated(0, -normalRect_.height())); });
    QPointer<SystemAlertView> self(this);
    // The rise takes 0.45 s, so the report follows about half a second after the card is out of
    // sight.
    reportTimer_ = Scheduler::shared().after(kReportDelayMs, [self] {
        if (!self)
            return;
        // Cleared before the delegate is called: if the delegate deletes the view, the destructor
        // finds no timer to cancel.
        self->reportTimer_ = 0;
        self->endDismiss();
    });
}

void SystemAlertView::endDismiss()
{
    if (delegate_)
        delegate_->systemAlerViewDismissWithButtonIndex(this, chooseIndex_);
}
