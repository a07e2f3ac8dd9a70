/*
 * Shows the offers text in a scroll view, with a recharge button and a tip that slides in over the
 * text. viewDidLoad() picks the text, measures it, and builds the label from the same source
 * string. viewWillAppear() decides whether the tip is due, slides it in and starts the timer that
 * takes it away. The timer and a tap both end in scrollLabelDisMissAction(), and tipMissTimer_ is
 * 0 whenever no timer is pending.
 */
#include "screens/promotions/offers/FavoriableViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "app/shell/ScreenCatalogue.h"
#include "app/views/MarkupParser.h"
#include "app/views/RichTextLayout.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "screens/promotions/offers/FavourableFlow.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"

using namespace ui;

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

// These are centres, not corners: at y -21 a tip up to 42 high lies wholly above the top edge.
const QPointF kTipShown(160, 21);
const QPointF kTipHidden(160, -21);

} // namespace

FavoriableViewController::FavoriableViewController() {}

FavoriableViewController::~FavoriableViewController()
{
    // The pending timer's callback uses this, so it must not outlive the page.
    stopTipTimer();
}

QFont FavoriableViewController::font() { return Font::named(QStringLiteral("ArialMT"), kFontSize); }

FavoriableViewController::Parsed FavoriableViewController::parse(const QString& markup)
{
    MarkupParser parser;
    // The order matters: braces evaluate left to right, so the markup is parsed before the parser
    // is asked for its pictures.
    Parsed out{parser.attrStringFromMarkup(markup), parser.images()};
    out.text.setFont(QStringLiteral("ArialMT"), kFontSize);
    return out;
}

double FavoriableViewController::labelHeight(const AttributedText& text)
{
    // A text laid out 380 high gives 414, one of 900 stays 900.
    return std::max(RichTextLayout::heightFor(text, kLabelWidth, font()), kMinimumHeight);
}

void FavoriableViewController::bindLayout(LayoutBindings& bindings)
{
    bindings.outlet("contentView", contentView_);
    bindings.outlet("chargeBtn", chargeBtn_);
    bindings.outlet("tipBtn", tipBtn_);
    bindings.action("rechargeButtonAction", [this](QWidget*) { rechargeButtonAction(); });
    bindings.action("scrollLabelDisMissAction", [this](QWidget*) { scrollLabelDisMissAction(); });
}

void FavoriableViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const QString offers =
        FavourableFlow::offersText(settings::showHiddenFunction.value(),
                                   settings::favourableInfo.value(),
                                   text("default_favourable_info"));
    // This parse only serves the measuring; creatAttributedLabel() parses the same string again.
    // Both must go through transformString() and parse() alike, or the height would not fit the
    // text shown.
    const Parsed parsed = parse(transformString(offers));
    const double height = labelHeight(parsed.text);
    contentView_->setContentSize(QSizeF(style::windowWidth, height));
    label_ = new RichTextLabel(QRectF(10, 20, kLabelWidth, height));
    label_->setNumberOfLines(0);
    creatAttributedLabel(offers, label_);
    contentView_->addSubview(label_);

    // viewWillAppear() takes a visible tip as one to slide away, so the tip has to start hidden.
    tipBtn_->setHidden(true);
    tipBtn_->setBackgroundColor(style::tipYellow.color());
    for (int state : {StateNormal, StateHighlighted}) {
        tipBtn_->setTitle(text("favourable_tipText"), state);
        tipBtn_->setTitleColor(style::textOnGold.color(), state);
    }
    tipBtn_->setTitleFont(Font::system(style::typeDetail));
    // The text scrolls in contentView_, and the tip has to lie above it to be seen.
    viewProps()->bringSubviewToFront(tipBtn_);

    for (int state : {StateNormal, StateHighlighted}) {
        chargeBtn_->setTitle(text("recharge"), state);
        chargeBtn_->setTitleColor(Qt::white, state);
    }
    chargeBtn_->setTitleFont(Font::system(style::typeTitle));
    chargeBtn_->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_normal.png")));
    chargeBtn_->setBackgroundImage(Image::named(QStringLiteral("regist_reg_btn_down.png")), StateHighlighted);
    addSwapFunction();
}

QStringList FavoriableViewController::addHttpArr(const QString& shown)
{
    QStringList out;
    // Returns the addresses as they read in the text, not their link targets, in the order found
    // and with repeats kept.
    for (const RichTextLink& l : RichTextLabel::webLinks(shown))
        if (RichTextLabel::isWebAddress(l.url))
            out << shown.mid(l.location, l.length);
    return out;
}

void FavoriableViewController::creatAttributedLabel(const QString& offers, RichTextLabel* label)
{
    label->setNeedsDisplay();
    const Parsed parsed = parse(transformString(offers));
    label->setFont(font());
    label->setBackgroundColor(clearColor());
    label->showServerText(parsed.text, parsed.images, this);
}

bool FavoriableViewController::attributedLabelShouldFollowLink(RichTextLabel*, const RichTextLink& link)
{
    RichTextLabel::openServerLink(link.url);
    return false;
}

void FavoriableViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    const QDateTime now = Clock::shared().now();
    const QDateTime last = settings::lastShowFavourableTipTime.value().toDateTime();
    if (!settings::isRechargedAccount.value() && FavourableFlow::isTipDue(last, now)) {
        slideTip(true);
        // Only one timer id is kept, so an older timer is cancelled before the new id replaces it;
        // left running, it would take the new tip away early.
        stopTipTimer();
        // The 5000 ms include the 1 s slide in, so the tip stands still for about 4 s.
        tipMissTimer_ = Scheduler::shared().after(kTipShowMs, [this] {
            // This timer has already fired, so its id is cleared first and stopTipTimer() has
            // nothing to cancel.
            tipMissTimer_ = 0;
            scrollLabelDisMissAction();
        });
        // Stored as soon as the tip shows, so coming back to the page the same day does not bring
        // it in again.
        settings::lastShowFavourableTipTime.setValue(now);
    } else if (!tipBtn_->isHidden()) {
        slideTip(false);
    }
    ui::ViewController::setTitle(text("Favourable_info"));
    setTitle(text("Favourable_info"));
}

void FavoriableViewController::slideTip(bool in)
{
    // The tip slides over the text's top; the text stays where it is.
    if (in) {
        tipBtn_->setHidden(false);
        // Sets the starting point without movement, so that the slide begins above the edge
        // wherever the tip stood before.
        Animator::performWithoutAnimation([&] { tipBtn_->setCenter(kTipHidden); });
        Animator::animate(kTipSlideSeconds, [&] { tipBtn_->setCenter(kTipShown); });
        return;
    }
    // The slide may finish after the button is destroyed, so the completion holds a guarded
    // pointer. The tip is hidden only then, because hiding it at once would cut the slide off.
    QPointer<Button> tip(tipBtn_);
    Animator::performWithoutAnimation([&] { tipBtn_->setCenter(kTipShown); });
    Animator::animate(kTipSlideSeconds, [&] { tipBtn_->setCenter(kTipHidden); }, [tip](bool) {
        if (tip)
            tip->setHidden(true);
    });
}

void FavoriableViewController::stopTipTimer()
{
    if (tipMissTimer_)
        Scheduler::shared().cancel(tipMissTimer_);
    tipMissTimer_ = 0;
}

void FavoriableViewController::scrollLabelDisMissAction()
{
    Analytics::event(QString::fromLatin1(kTipsEvent));
    // A tip that is already hidden is not slid out again.
    if (tipBtn_ && !tipBtn_->isHidden())
        slideTip(false);
    stopTipTimer();
}

void FavoriableViewController::rechargeButtonAction()
{
    Analytics::event(QString::fromLatin1(kChargeEvent));
    if (NavigationController* nav = navigationController())
        nav->popToRootViewControllerAnimated(false);
    // The pop takes this page off the stack, so this call uses none of its members. Without a
    // navigation controller the tab is still selected.
    ScreenCatalogue::call(shell::selectTab, 2);
}
