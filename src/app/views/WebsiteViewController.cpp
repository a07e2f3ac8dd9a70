/*
 * Loads one web address given through setTitle, which has to come before the view loads because
 * viewDidLoad reads it. viewDidLoad either starts the request or puts a notice in the page area;
 * viewWillAppear then sizes the page and, the first time, starts the progress box and its time
 * limit together. A nonzero loadTimer_ is the shared mark that a load is still pending: finishing,
 * failing, ending or running out of time sets it back to 0, and the error paths test it, so a late
 * failure brings up no second notice.
 */
#include "app/views/WebsiteViewController.h"

#include "app/shell/ScreenCatalogue.h"
#include "app/views/RichTextLabel.h"
#include "app/navigation/PavoTabBarController.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/Analytics.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/LayoutOwners.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/StyleSheet.h"

#include <QLoggingCategory>

#include <utility>

UI_REGISTER_LAYOUT_OWNER(WebsiteViewController);

Q_LOGGING_CATEGORY(lcWebScreen, "pavo.web")

using namespace ui;

WebsiteViewController::WebsiteViewController() {}

WebsiteViewController::~WebsiteViewController()
{
    stopLoadTimer();
    if (hud_)
        hud_->hide(false);
}

void WebsiteViewController::setTitle(const QString& title, const QString& url)
{
    pageTitle_ = title;
    url_ = url;
    // Also the screen's own title: the client's stack titles a screen it pushes by it.
    ui::ViewController::setTitle(title);
}

void WebsiteViewController::bindLayout(LayoutBindings& bindings)
{
    // Every later use of these two pointers tests for null first, so new code here should do the
    // same.
    bindings.outlet("mainWebView", mainWebView_);
    bindings.outlet("bottomButton", bottomButton_);
    bindings.action("bottomButtonAction", [this](QWidget*) { bottomButtonAction(); });
}

void WebsiteViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    if (mainWebView_) {
        mainWebView_->setOpaque(false);
        mainWebView_->setBackgroundColor(clearColor());
        mainWebView_->setDelegate(this);
        mainWebView_->setScalesPageToFit(true);
        // Addresses of the account's pages carry its enciphered password: the log names
        // the host only.
        const QUrl url(url_);
        if (isWebAddress(url)) {
            qCInfo(lcWebScreen).noquote() << "web page on" << url.host();
            mainWebView_->loadRequest(url);
        } else {
            // A file of this machine or a script is no page of the platform's.
            qCWarning(lcWebScreen).noquote() << "not opened in the web screen: an address of scheme"
                                             << (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme());
            showPageNotice(QString::fromUtf8(kRefusedAddressText));
        }
    }
    // Spent by the first viewWillAppear, so coming back from a screen pushed on top neither starts
    // a second box nor reads the bar's state again.
    firstAppearance_ = true;
    addSwapFunction();
    BaseViewController::setTitle(pageTitle_);
}

void WebsiteViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    NavigationController* nav = navigationController();
    if (nav) {
        if (firstAppearance_)
            barHiddenBefore_ = nav->isNavigationBarHidden();
        nav->setNavigationBarHidden(false);
    }
    const QRectF bounds = viewProps()->bounds();
    // With a view 600 high the page gets 555 and the button's top is at 555. The button keeps its
    // own x, width and height from the layout.
    if (isNeedBottomButton_) {
        if (mainWebView_)
            mainWebView_->setFrame(bounds.adjusted(0, 0, 0, -kBottomButtonHeight));
        if (bottomButton_) {
            const QRectF f = bottomButton_->frame();
            bottomButton_->setFrame(QRectF(f.x(), bounds.height() - kBottomButtonHeight, f.width(), f.height()));
            bottomButton_->setTitle(bottomButtontextStr_, StateNormal);
            bottomButton_->setTitle(bottomButtontextStr_, StateHighlighted);
            bottomButton_->setHidden(false);
        }
    } else {
        if (mainWebView_)
            mainWebView_->setFrame(bounds);
        if (bottomButton_)
            bottomButton_->setHidden(true);
    }
    // A notice made in viewDidLoad took the web view's frame from before the sizing above, so it
    // is lined up again here.
    if (pageNotice_ && mainWebView_)
        pageNotice_->setFrame(mainWebView_->frame());
    // The loading box comes once, and only over a page that loads: a refused address has
    // its notice.
    if (std::exchange(firstAppearance_, false) && isWebAddress(QUrl(url_))) {
        QWidget* cover = nav ? nav->view() : view();
        hud_ = ProgressHUD::showHUDAddedTo(cover, true, Resources::localizedString(QStringLiteral("waiting")), true);
        // The callback keeps its own guarded pointer: the box may be deleted before the limit is
        // reached, and the pointer is then null.
        QPointer<ProgressHUD> hud = hud_;
        loadTimer_ = Scheduler::shared().after(kLoadLimitMs, [this, hud] {
            // The id is cleared first because this timer has fired and there is nothing left to
            // cancel.
            loadTimer_ = 0;
            if (hud)
                hud->hide(true);
        });
    }
}

void WebsiteViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // Checked here and not earlier because the box and the timer exist only once viewWillAppear
    // has run. A page that has already finished has no timer and is left alone.
    if (PublicFunction::getCurrentPhoneNetType() == 0 && loadTimer_)
        showLoadError();
}

void WebsiteViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // The bar as the page found it, before the screen that comes next shows its own: hiding
    // it after the slide would leave the screen below without its bar (and its Back).
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(barHiddenBefore_);
}

ProgressHUD* WebsiteViewController::loadingIndicator() const
{
    return hud_ && !hud_->isHiding() ? hud_.data() : nullptr;
}

void WebsiteViewController::stopLoadTimer()
{
    if (loadTimer_)
        Scheduler::shared().cancel(loadTimer_);
    loadTimer_ = 0;
}

void WebsiteViewController::showLoadError()
{
    // The limit is cancelled before the notice goes up: for a load failing at 29.5 s, the timer
    // would otherwise hide the one-second notice halfway through.
    stopLoadTimer();
    if (hud_ && !hud_->isHiding())
        hud_->showError(Resources::localizedString(QStringLiteral("net_error")), kNoticeSeconds, ui::ProgressHUD::Stay::Named);
}

void WebsiteViewController::webViewDidFinishLoad(WebView* web)
{
    (void)web;
    stopLoadTimer();
    if (hud_)
        hud_->hide(true);
}

void WebsiteViewController::didFailLoadWithError(WebView* web, const QString& error)
{
    (void)web;
    qCInfo(lcWebScreen).noquote() << "web page failed:" << error;
    // A failed page frees the screen at once instead of after the time limit.
    if (loadTimer_)
        showLoadError();
}

// A page can end long after it loaded, so unlike a failed load this does not depend on the timer
// still running.
void WebsiteViewController::webViewPageEnded(WebView* web, const QString& why)
{
    (void)web;
    qCWarning(lcWebScreen).noquote() << "web page ended:" << why;
    stopLoadTimer();
    if (hud_)
        hud_->hide(false);
    showPageNotice(QString::fromUtf8(kPageEndedText));
}

bool WebsiteViewController::isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && RichTextLabel::isWebAddress(url);
}

void WebsiteViewController::showPageNotice(const QString& text)
{
    // The label is made once and reused, so a later notice replaces the text of an earlier one.
    if (!pageNotice_) {
        pageNotice_ = new Label(mainWebView_ ? mainWebView_->frame() : viewProps()->bounds());
        pageNotice_->setTextAlignment(TextAlignment::Center);
        pageNotice_->setNumberOfLines(0);
        pageNotice_->setFont(Font::system(style::typeBody));
        pageNotice_->setTextColor(style::secondaryText.color());
        pageNotice_->setBackgroundColor(style::groupedBackground.color());
        pageNotice_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        if (mainWebView_)
            viewProps()->insertSubviewAbove(pageNotice_, mainWebView_);
        else
            viewProps()->addSubview(pageNotice_);
    }
    pageNotice_->setText(text);
}

QString WebsiteViewController::pageNotice() const
{
    return pageNotice_ ? pageNotice_->text() : QString();
}

void WebsiteViewController::bottomButtonAction()
{
    // The page is recognised by its title, which must equal the localized "vip_member" text; under
    // any other title the button does nothing.
    if (pageTitle_ != Resources::localizedString(QStringLiteral("vip_member")))
        return;
    // Fetched before the pop, which takes this screen off the stack; the lines after the pop use
    // none of its members.
    NavigationController* nav = navigationController();
    if (settings::isVip.value()) {
        Analytics::event(QStringLiteral("VipWebView_QuaryValidTime_clickBtn"));
        if (nav)
            nav->popToRootViewControllerAnimated(false);
        ScreenCatalogue::call(shellLinks::showBalanceOnMoreTab);
    } else {
        Analytics::event(QStringLiteral("VipWebView_BecomeVip_clickBtn"));
        if (nav)
            nav->popToRootViewControllerAnimated(false);
        ScreenCatalogue::call(shell::selectTab, 3);
    }
}
