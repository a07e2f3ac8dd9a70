#pragma once

#include "app/navigation/BaseViewController.h"
#include "platform/Scheduler.h"
#include "screens/promotions/checkin/SignFlow.h"

#include <QSizeF>

#include <memory>

class GifMovieView;
namespace ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace ui

// The daily check-in (page 521): every visit sends the check-in request and counts the
// configured wait ("0...", "1..."); then it shows what came of it: the minutes won with the
// success title and description and the celebration playing, "重复签到!" after a second
// check-in of the day, or a failure. A beating heart leads to the configured page and "记录"
// to the sign records. The request belongs to the process (SignRequest): a reply after the
// screen has gone is still recorded, only not shown.
class SignViewController : public BaseViewController {
public:
    static constexpr qint64 kWaitTickMs = 1000;
    static constexpr qint64 kHeartBeatMs = 500;
    static constexpr double kHeartWidth = 67;
    static constexpr double kHeartHeight = 60;
    static constexpr char kHeartEvent[] = "CheckIn_click_heart";
    static constexpr char kRecordTitle[] = "记录";
    static constexpr char kAlertButton[] = "我知道了";

    SignViewController();
    ~SignViewController() override;

    // Class-level questions (SignFlow's).
    static bool checkInIsOpen() { return SignFlow::checkInIsOpen(); }
    static bool showCheckInEnteranceInMore() { return SignFlow::showCheckInEnteranceInMore(); }
    static bool isFirstInSignViewOnDay() { return SignFlow::isFirstInSignViewOnDay(); }
    static bool hasCheckIn() { return SignFlow::hasCheckIn(); }

    const SignFlow::Config& configDict() const { return configDict_; }
    int refreshView();
    void refreshViewWithState(int state);
    void showSignResultView(bool show);
    void startSign();
    void startShowTimer();
    void showTimerChanged();
    void timeToPlaySuccessAnimation();
    void playSignAnimation();
    void createRightRecord();
    void enterSignRecord();
    void startBeatHeart();
    void clickHeart();
    void signResult(const SignFlow::Outcome& outcome);

    // Outlets and parts, for tests.
    ui::ImageView* signTopImgView() const { return signTopImgView_; }
    ui::Label* signResultLab() const { return signResultLab_; }
    ui::Label* signDescLab() const { return signDescLab_; }
    ui::Label* signRewardlab() const { return signRewardlab_; }
    ui::Label* rewardLab() const { return rewardLab_; }
    ui::Button* heartButton() const { return heartButton_; }
    ui::View* waitAdView() const { return waitAdView_; }
    GifMovieView* playGifWeb() const { return playGifWeb_; }
    bool checkInOk() const { return checkInOk_; }
    bool isWaiting() const { return showAdTimer_ != 0; }
    bool isBigHeart() const { return isBigHeart_; }
    // One line of the description's font, as the layout measures it.
    static double descriptionLineHeight();

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // The screen's set-up, in order.
    void paintBackground();
    void styleTexts();
    void showStoredReward();
    void dressHeart();
    void coverWithNewsWhileWaiting();
    void stopShowTimer();
    void stopGif();

    SignFlow::Config configDict_;
    TimerId showAdTimer_ = 0;
    int showCurTime_ = 0;
    int showTotalTime_ = 0;
    bool checkInOk_ = false;
    TimerId heartTimer_ = 0;
    QPointF heartCenter_;
    QSizeF minSize_, maxSize_;
    bool isBigHeart_ = false;
    // The screen's hold on the check-in request's answer: let go when it disappears.
    std::shared_ptr<int> listening_;

    ui::ImageView* signTopImgView_ = nullptr;
    ui::Label* signResultLab_ = nullptr;
    ui::Label* signDescLab_ = nullptr;
    ui::Label* signRewardlab_ = nullptr;
    ui::Label* rewardLab_ = nullptr;
    ui::Button* heartButton_ = nullptr;
    ui::View* waitAdView_ = nullptr;
    ui::Label* systemTitleLabel_ = nullptr;
    ui::Label* systemContentLabel_ = nullptr;
    GifMovieView* playGifWeb_ = nullptr;
};
