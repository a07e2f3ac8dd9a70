/*
 * Runs a check-in as two things side by side: a request whose reply may come at any moment, and a
 * wait counted in ticks. viewDidLoad starts both. signResult only stores the outcome, in the
 * labels, configDict_ and checkInOk_, and timeToPlaySuccessAnimation puts it on view, called at
 * the end of the wait or by a reply that finds no wait running. showAdTimer_ being nonzero is what
 * "waiting" means, so the timer has to be stopped through stopShowTimer. Leaving the screen drops
 * the reply token, the animation and the wait, while the heart's timer lives until the destructor.
 */
#include "screens/promotions/checkin/SignViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "core/PavoCommonFun.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "core/SysMessageConnection.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "screens/promotions/checkin/GifMovieView.h"
#include "screens/promotions/checkin/SignRecordViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenPalette.h"
#include "ui/StyleSheet.h"
#include "ui/TextMetrics.h"

namespace {

using Resources::localized;

namespace pal = style::screens::checkIn;
constexpr char kSuccessImage[] = "checkin_success_bg.jpg";
constexpr char kFailedImage[] = "checkin_top_failed.png";
constexpr char kHeartSmall[] = "checkin_heart_small.png";
constexpr char kHeartBig[] = "checkin_heart_big.png";
// Only measured, never displayed: descriptionLineHeight takes the height of this text as one line,
// so it has to stay short enough not to wrap at the window's width.
constexpr char kLineSample[] = "哪怕我走过了很多座铁桥";
// Room for the description in lines, turned into a frame height by refreshViewWithState.
constexpr int kSuccessLines = 10;
constexpr int kFailureLines = 3;
constexpr double kGifHeight = 143;

QFont rewardFont() { return ui::Font::named(QStringLiteral("Baskerville-Bold"), 23); }
QFont descriptionFont() { return ui::Font::system(style::typeDetail); }
QFont titleFont() { return ui::Font::named(QStringLiteral("STHeitiSC-Medium"), 20); }

// Both states get the same picture, so a press does not bring up a different heart.
void setHeartImage(ui::Button* heart, const char* name)
{
    const ui::Image image = ui::Image::named(QLatin1String(name));
    heart->setBackgroundImage(image, ui::StateNormal);
    heart->setBackgroundImage(image, ui::StateHighlighted);
}

} // namespace

SignViewController::SignViewController()
{
    // Known before the push: the navigation stack titles a screen it pushes by its title.
    setTitle(localized("checkin_title"));
}

SignViewController::~SignViewController()
{
    // The heart's callback uses this object, and viewWillDisappear leaves that timer running, so
    // it has to be cancelled here at the latest.
    if (heartTimer_)
        Scheduler::shared().cancel(heartTimer_);
    stopShowTimer();
}

void SignViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("signTopImgView", signTopImgView_);
    bindings.outlet("signResultLab", signResultLab_);
    bindings.outlet("signDescLab", signDescLab_);
    bindings.outlet("signRewardlab", signRewardlab_);
    bindings.outlet("rewardLab", rewardLab_);
    bindings.outlet("heartButton", heartButton_);
    bindings.outlet("waitAdView", waitAdView_);
    bindings.outlet("systemTitleLabel", systemTitleLabel_);
    bindings.outlet("systemContentLabel", systemContentLabel_);
    bindings.action("clickHeart:", [this](QWidget*) { clickHeart(); });
}

double SignViewController::descriptionLineHeight()
{
    return ui::TextMetrics::shared()
        .size(QString::fromUtf8(kLineSample), descriptionFont(), QSizeF(style::windowWidth, 60), ui::LineBreakMode::WordWrap)
        .height();
}

// The order matters: the layout's outlets must be bound already, configDict_ has to be filled
// before the heart, the result texts and the wait length are taken from it, and paintBackground
// sends the wait panel to the back before coverWithNewsWhileWaiting may raise it.
void SignViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    paintBackground();
    configDict_ = SignFlow::createConfig();
    styleTexts();
    showStoredReward();
    dressHeart();
    refreshView();
    heartButton_->setHidden(true);
    coverWithNewsWhileWaiting();
    showTotalTime_ = configDict_.firstInLeftTime;
    // refreshView has just shown some of the result views; they are hidden again until the wait is
    // over.
    showSignResultView(false);
    rewardLab_->setText(QStringLiteral("0..."));
    startSign();
    startShowTimer();
    // The screen starts without a record button; a failed reply or playSignAnimation puts one
    // there.
    navigationItem().setRightBarButtonItem(nullptr);
    setTitle(localized("checkin_title"));
}

void SignViewController::paintBackground()
{
    viewProps()->setBackgroundColor(pal::ground);
    waitAdView_->setBackgroundColor(pal::ground);
    for (ui::Label* l : {systemTitleLabel_, systemContentLabel_, signDescLab_, signResultLab_})
        l->setBackgroundColor(ui::clearColor());
    viewProps()->sendSubviewToBack(waitAdView_);
}

void SignViewController::styleTexts()
{
    for (ui::Label* l : {signRewardlab_, rewardLab_}) {
        l->setFont(rewardFont());
        l->setTextColor(style::cream.color());
    }
    signDescLab_->setFont(descriptionFont());
    signDescLab_->setTextColor(pal::brown);
    for (ui::Label* l : {signResultLab_, systemTitleLabel_}) {
        l->setFont(titleFont());
        l->setTextColor(pal::brown);
    }
    systemContentLabel_->setFont(ui::Font::system(style::typeDetail));
    systemContentLabel_->setTextColor(pal::brown);
}

// Fills the label with what is stored under the current account's key; signResult later replaces
// it with the new reward, or empties it for a repeated check-in.
void SignViewController::showStoredReward()
{
    signRewardlab_->setText(PublicFunction::getLocalStringDataValue(
        PublicFunction::userKey(settings::accountId.value(),
                                QLatin1String(SignFlow::kSignRewardTimer))));
}

void SignViewController::dressHeart()
{
    for (int state : {ui::StateNormal, ui::StateHighlighted})
        heartButton_->setTitle(configDict_.heartTitle, state);
    heartButton_->setContentHorizontalAlignment(ui::HorizontalAlignment::Center);
    heartButton_->setTitleNumberOfLines(0);
    // Inside the heart's lobes: a longer title takes two lines instead of leaving the heart.
    heartButton_->setTitleEdgeInsets({0, 9, 6, 9});
    heartButton_->setTitleColor(style::cream.color(), ui::StateNormal);
    setHeartImage(heartButton_, kHeartSmall);
}

void SignViewController::coverWithNewsWhileWaiting()
{
    // The wait panel covers the outcome while the wait lasts, when there is news.
    const auto messages = SysMessageConnection::allSysMessage();
    // With any of these conditions the panel stays at the back, where paintBackground put it, and
    // the counter remains in view.
    if (PublicFunction::getCurrentPhoneNetType() == 0 || !messages || messages->isEmpty())
        return;
    viewProps()->bringSubviewToFront(waitAdView_);
    systemContentLabel_->setNumberOfLines(0);
    waitAdView_->setBackgroundColor(pal::ground);
    // A single space looks blank but is not empty: timeToPlaySuccessAnimation takes a non-empty
    // title as the sign that the panel must go to the back again.
    systemTitleLabel_->setText(QStringLiteral(" "));
    systemContentLabel_->setText(QStringLiteral(" "));
}

void SignViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // The timer outlives a disappearance, so coming back must neither start a second one nor
    // measure the heart again.
    if (heartTimer_)
        return;
    heartCenter_ = heartButton_->frame().center();
    // Both sizes are equal, so a beat swaps the picture and leaves the frame's size alone;
    // different values here would make the heart grow and shrink around heartCenter_.
    minSize_ = maxSize_ = QSizeF(kHeartWidth, kHeartHeight);
    heartTimer_ = Scheduler::shared().every(kHeartBeatMs, [this] { startBeatHeart(); });
}

void SignViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // The reply is no longer this screen's to show (the request still records it).
    listening_.reset();
    stopGif();
    stopShowTimer();
    if (rewardLab_)
        rewardLab_->setHidden(true);
}

// ---- the request and its reply ----

void SignViewController::startSign()
{
    // The number is meaningless; the pointer is a token for "this screen still listens". The
    // callback holds it weakly, so that it does not keep the token alive itself, and checks it
    // before touching this object.
    listening_ = std::make_shared<int>(0);
    std::weak_ptr<int> alive = listening_;
    SignRequest::shareInstance().startSign(listening_, [this, alive](const SignFlow::Outcome& outcome) {
        if (alive.lock())
            signResult(outcome);
    });
}

// Stores the outcome without drawing the whole screen. The description goes into
// configDict_.successDesc because refreshViewWithState copies it from there to the label.
// checkInOk_ is set by the two good outcomes and stays false, its initial value, after a failure.
void SignViewController::signResult(const SignFlow::Outcome& outcome)
{
    switch (outcome.kind) {
    case SignFlow::Outcome::CheckedIn:
        signRewardlab_->setText(outcome.rewardText);
        signRewardlab_->setHidden(false);
        // With firstInLeftTime 5 the description is made for 4, which is also the last number the
        // counter shows.
        configDict_.successDesc =
            SignFlow::signRewardDescriptionWithAdTime(configDict_.firstInLeftTime - 1, outcome.rewardText);
        signResultLab_->setText(configDict_.successTitle);
        checkInOk_ = true;
        break;
    case SignFlow::Outcome::Repeated:
        signRewardlab_->setText(QString(""));
        signRewardlab_->setHidden(false);
        signResultLab_->setText(QString::fromUtf8(SignFlow::kRepeatedTitle));
        configDict_.successDesc = localized("checkin_failed_desc");
        checkInOk_ = true;
        break;
    case SignFlow::Outcome::Failed:
        signRewardlab_->setHidden(true);
        if (!outcome.alertText.isEmpty()) {
            auto* alert = new ui::AlertView(QString(), outcome.alertText, nullptr, QString::fromUtf8(kAlertButton));
            alert->show();
        }
        // A failure never reaches playSignAnimation, which otherwise adds this button, so it is
        // added here to keep the records within reach.
        createRightRecord();
        break;
    }
    // During the wait the result is only kept; showTimerChanged draws it when the count is done.
    // After the wait, this call replaces the network text shown in the meantime.
    if (!isWaiting())
        timeToPlaySuccessAnimation();
}

// ---- the wait ----

void SignViewController::startShowTimer()
{
    // Ends a running wait first, since overwriting its id would leave a timer that can no longer
    // be cancelled.
    stopShowTimer();
    showCurTime_ = 0;
    rewardLab_->setText(QStringLiteral("0..."));
    rewardLab_->setHidden(false);
    showAdTimer_ = Scheduler::shared().every(kWaitTickMs, [this] { showTimerChanged(); });
}

void SignViewController::stopShowTimer()
{
    if (showAdTimer_)
        Scheduler::shared().cancel(showAdTimer_);
    // Zero is the "no timer" value that isWaiting tests, and it makes a repeated stop harmless.
    showAdTimer_ = 0;
}

void SignViewController::showTimerChanged()
{
    ++showCurTime_;
    // With showTotalTime_ 3, the ticks show "1..." and "2...", and the third ends the wait. A
    // total of 0 or 1 ends it on the first tick.
    if (showCurTime_ < showTotalTime_) {
        rewardLab_->setText(QStringLiteral("%1...").arg(showCurTime_));
        return;
    }
    // Stopped before the outcome is drawn, so that isWaiting is already false and a later reply
    // draws itself.
    stopShowTimer();
    rewardLab_->setHidden(true);
    heartButton_->setHidden(false);
    timeToPlaySuccessAnimation();
}

// ---- the outcome ----

int SignViewController::refreshView()
{
    // The state comes from SignFlow and not from this screen's reply; it is returned so that the
    // caller can decide on the animation from the same value.
    const int state = SignFlow::signState();
    refreshViewWithState(state);
    return state;
}

// The success branch leaves the result title alone, because signResult has its own wording for a
// first and a repeated check-in; the failure branch sets title and description both.
void SignViewController::refreshViewWithState(int state)
{
    const bool success = state == SignFlow::CheckedIn || state == SignFlow::Repeated;
    if (success) {
        signRewardlab_->setHidden(false);
        signTopImgView_->setImage(ui::Image::named(QLatin1String(kSuccessImage)));
        signDescLab_->setText(configDict_.successDesc);
    } else {
        signRewardlab_->setHidden(true);
        signTopImgView_->setImage(ui::Image::named(QLatin1String(kFailedImage)));
        signResultLab_->setText(configDict_.failedTitle);
        signDescLab_->setText(configDict_.failedDesc);
    }
    signDescLab_->setNumberOfLines(0);
    signDescLab_->setLineBreakMode(ui::LineBreakMode::CharWrap);
    const QRectF f = signDescLab_->frame();
    // With a line height of 17, success gets 10 * 17 + 10 = 180 and failure 3 * 17 + 10 = 61.
    // Position and width stay as the layout set them.
    const double height = (success ? kSuccessLines : kFailureLines) * descriptionLineHeight() + 10;
    signDescLab_->setFrame(f.x(), f.y(), f.width(), height);
}

void SignViewController::showSignResultView(bool show)
{
    // The list's type is spelt out because an image view and labels have no common type the
    // compiler could deduce.
    for (QWidget* v : std::initializer_list<QWidget*>{signTopImgView_, signResultLab_, signDescLab_, signRewardlab_})
        v->setHidden(!show);
    rewardLab_->setHidden(show);
}

void SignViewController::timeToPlaySuccessAnimation()
{
    if (!systemTitleLabel_->text().isEmpty()) {
        viewProps()->sendSubviewToBack(waitAdView_);
        systemTitleLabel_->setText(QString(""));
        systemContentLabel_->setText(QString(""));
    }
    const int state = refreshView();
    // This shows every result view, including a reward that refreshView has hidden, so the failure
    // branch has to come after it to hide them again.
    showSignResultView(true);
    // checkInOk_ speaks for this screen's own request. While it is false, because the request
    // failed or has not been answered yet, only the network text is left, whatever state
    // refreshView found.
    if (!checkInOk_) {
        signRewardlab_->setHidden(true);
        signTopImgView_->setHidden(true);
        signResultLab_->setHidden(false);
        signResultLab_->setText(QString::fromUtf8(SignFlow::kNetworkText));
        signDescLab_->setHidden(true);
        rewardLab_->setHidden(true);
        return;
    }
    if (!playGifWeb_) {
        playGifWeb_ = new GifMovieView;
        playGifWeb_->setFrame(0, 0, style::windowWidth, kGifHeight);
        playGifWeb_->setBackgroundColor(ui::clearColor());
        // Placed below the reward label so that the movie does not cover the reward.
        viewProps()->insertSubviewBelow(playGifWeb_, signRewardlab_);
    }
    if (state == SignFlow::CheckedIn || state == SignFlow::Repeated)
        playSignAnimation();
}

// Needs playGifWeb_, which timeToPlaySuccessAnimation creates just before. If the movie's data is
// empty nothing is loaded, but the top image and the record button still appear.
void SignViewController::playSignAnimation()
{
    signTopImgView_->setHidden(false);
    playGifWeb_->setHidden(false);
    const QByteArray gif = Resources::data(QStringLiteral("checkin_top"), QStringLiteral("gif"));
    if (!gif.isEmpty())
        playGifWeb_->loadData(gif);
    createRightRecord();
}

// Clearing the pointer lets both enterSignRecord and viewWillDisappear call this in turn, and
// makes timeToPlaySuccessAnimation build a new view if it runs again.
void SignViewController::stopGif()
{
    if (!playGifWeb_)
        return;
    playGifWeb_->stopLoading();
    playGifWeb_->dispose();
    playGifWeb_ = nullptr;
}

// ---- records and heart ----

void SignViewController::createRightRecord()
{
    ui::Button* record = PavoCommonFun::createCustomButtonText(QString::fromUtf8(kRecordTitle), ui::Image(), ui::Image());
    record->setFrame(0, 10, 40, 20);
    record->addTarget(ui::ControlEvent::TouchUpInside, [this](QWidget*) { enterSignRecord(); });
    navigationItem().setRightBarButtonItem(record);
}

void SignViewController::enterSignRecord()
{
    stopGif();
    stopShowTimer();
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<SignRecordViewController>(), true);
}

void SignViewController::startBeatHeart()
{
    isBigHeart_ = !isBigHeart_;
    const QSizeF size = isBigHeart_ ? maxSize_ : minSize_;
    // The frame is worked out from the fixed centre: for a centre at (160, 300) and a size of 67
    // by 60, the corner is at (126.5, 270). Repeated beats therefore cannot make the heart drift.
    heartButton_->setFrame(QRectF(heartCenter_ - QPointF(size.width() / 2, size.height() / 2), size));
    setHeartImage(heartButton_, isBigHeart_ ? kHeartBig : kHeartSmall);
}

void SignViewController::clickHeart()
{
    stopShowTimer();
    Analytics::event(QLatin1String(kHeartEvent));
    ScreenCatalogue::call(shell::localPageJumpWithUrl, configDict_.heartTarget, 0, QString());
}
