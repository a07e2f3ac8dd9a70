#pragma once

#include "app/navigation/BaseViewController.h"
#include "platform/Scheduler.h"
#include "ui/TypeName.h"
#include "ui/WebView.h"

#include <QPointer>

namespace ui {
class Button;
class Label;
class ProgressHUD;
} // namespace ui

// A web page inside the client: server-given pages, the account's pages and any address
// the page router shows. It opens web addresses only (http, https): any other address
// (a file, a script) is not loaded, and the page says it cannot be opened. A blocking
// progress box covers the stack while the page loads, for 30 s at most; a failed load, or
// no network, turns it into the "net_error" notice. When what showed the page ends (its
// process was killed), the page at once shows no more of it and says so in its place.
// An optional bottom button serves the VIP page. The page shows the stack's bar while it is
// on top and leaves the bar as it found it.
class WebsiteViewController : public BaseViewController, public ui::WebViewDelegate {
public:
    static constexpr qint64 kLoadLimitMs = 30000;
    static constexpr double kBottomButtonHeight = 45;
    static constexpr double kNoticeSeconds = 1.0;
    static constexpr char kRefusedAddressText[] = "无法打开该地址";
    static constexpr char kPageEndedText[] = "页面已停止运行，请返回后重新打开";

    // Whether the web screen opens an address: http and https only.
    static bool isWebAddress(const QUrl& url);

    WebsiteViewController();
    ~WebsiteViewController() override;
    // The pages that open in it (the QQ sign-in, the payment pages) keep its layout.
    QString layoutClassName() const override { return ui::typeName<WebsiteViewController>(); }

    using BaseViewController::setTitle;
    // The title and the address; given before the screen is shown.
    void setTitle(const QString& title, const QString& url);
    QString pageTitle() const { return pageTitle_; }
    QString url() const { return url_; }
    bool isNeedBottomButton() const { return isNeedBottomButton_; }
    void setIsNeedBottomButton(bool on) { isNeedBottomButton_ = on; }
    QString bottomButtontextStr() const { return bottomButtontextStr_; }
    void setBottomButtontextStr(const QString& text) { bottomButtontextStr_ = text; }
    void bottomButtonAction();

    ui::WebView* mainWebView() const { return mainWebView_; }
    ui::Button* bottomButton() const { return bottomButton_; }
    // The progress box over the stack while the page loads (null when none).
    ui::ProgressHUD* loadingIndicator() const;
    bool isLoadTimerRunning() const { return loadTimer_ != 0; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // WebViewDelegate
    void webViewDidFinishLoad(ui::WebView* web) override;
    void didFailLoadWithError(ui::WebView* web, const QString& error) override;
    void webViewPageEnded(ui::WebView* web, const QString& why) override;

    // What the page area says instead of a page ("" while the page shows).
    QString pageNotice() const;

private:
    void stopLoadTimer();
    void showLoadError();
    // A text in the page area, in place of the page.
    void showPageNotice(const QString& text);
    QString pageTitle_, url_;
    bool isNeedBottomButton_ = false;
    QString bottomButtontextStr_;
    ui::WebView* mainWebView_ = nullptr;
    ui::Button* bottomButton_ = nullptr;
    TimerId loadTimer_ = 0;
    bool firstAppearance_ = false;
    // Whether the stack's bar was hidden when the page came.
    bool barHiddenBefore_ = false;
    QPointer<ui::ProgressHUD> hud_;
    QPointer<ui::Label> pageNotice_;
};
