/*
 * Puts a packaged text on a read-only page whose views come from the layout binding, with the
 * navigation bar brought back each time the page appears.
 */
#include "screens/account/regist/ServiceTermsViewController.h"

#include "platform/Resources.h"
#include "ui/StyleSheet.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"

using Resources::localized;

ServiceTermsViewController::ServiceTermsViewController()
{
    // Set at construction so that the title can be read before the view is loaded.
    ui::ViewController::setTitle(localized("server_title"));
}

void ServiceTermsViewController::bindLayout(ui::LayoutBindings& bindings)
{
    bindings.outlet("textView", textView_);
    bindings.outlet("bgImageView", bgImageView_);
}

void ServiceTermsViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::cellBackground.color());
    setTitle(localized("server_title"));
    textView_->setFrame(viewProps()->bounds());
    textView_->setEditable(false);
    textView_->setScrollEnabled(true);
    textView_->setShowsVerticalScrollIndicator(true);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bytes are decoded as UTF-8, so the text file has to be kept in that encoding; empty data
    // leaves a blank page.
    textView_->setText(QString::fromUtf8(Resources::data(QStringLiteral("serviceTerms"), QStringLiteral("txt"))));
}

void ServiceTermsViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Shown at each appearance, not once at load, because another screen on the stack may have
    // hidden the bar in between.
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void ServiceTermsViewController::back()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}
