#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/AttributedText.h"
#include "app/views/RichTextLabel.h"
#include "platform/Scheduler.h"

namespace ui {
class Button;
class ScrollView;
}

// The offers page: the current offers as a marked-up text with its web addresses as links,
// a button to the recharge tab, and once a day, for an account that has never recharged, a
// tip that slides down from the top and goes after 5 s.
class FavoriableViewController : public BaseViewController, public RichTextLabelDelegate {
public:
    static constexpr qint64 kTipShowMs = 5000;
    static constexpr double kTipSlideSeconds = 1.0;
    static constexpr const char* kChargeEvent = "Favorible_click_charge";
    static constexpr const char* kTipsEvent = "Favorible_click_tips";
    static constexpr double kLabelWidth = 300;
    static constexpr double kMinimumHeight = 414;
    static constexpr double kFontSize = 16;

    // The text parsed, in the page's font ("ArialMT" 16), and its picture records.
    struct Parsed {
        AttributedText text;
        QList<MarkupImage> images;
    };
    static Parsed parse(const QString& markup);
    static QFont font();
    // The label's height: the laid-out text at the label's width, at least 414.
    static double labelHeight(const AttributedText& text);

    FavoriableViewController();
    ~FavoriableViewController() override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Parses the text into the label and makes its web addresses links.
    void creatAttributedLabel(const QString& text, RichTextLabel* label);
    // The web addresses of the text as it shows (an address inside a tag is none).
    static QStringList addHttpArr(const QString& text);
    static QString transformString(const QString& text) { return text; }
    // Hides the tip (its timer, and a tap on it).
    void scrollLabelDisMissAction();
    void rechargeButtonAction();

    bool attributedLabelShouldFollowLink(RichTextLabel* label, const RichTextLink& link) override;
    void imageTouched(const QVariantList& entry) override { (void)entry; }

    ui::ScrollView* contentView() const { return contentView_; }
    ui::Button* chargeBtn() const { return chargeBtn_; }
    ui::Button* tipBtn() const { return tipBtn_; }
    RichTextLabel* offersLabel() const { return label_; }
    bool isTipTimerRunning() const { return tipMissTimer_ != 0; }

private:
    void slideTip(bool in);
    void stopTipTimer();

    ui::ScrollView* contentView_ = nullptr;
    ui::Button* chargeBtn_ = nullptr;
    ui::Button* tipBtn_ = nullptr;
    RichTextLabel* label_ = nullptr;
    TimerId tipMissTimer_ = 0;
};
