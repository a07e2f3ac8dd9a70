/*
 * Shows the filled tariff text in a text view that cannot be edited. The layout binds the view,
 * and loading the page styles it and sets the text once.
 */
#include "screens/recharge/tariff/TariffInfoViewController.h"

#include "app/shell/SignInSession.h"
#include "core/PavoCommonFun.h"
#include "platform/Resources.h"
#include "screens/recharge/tariff/TariffInfoFlow.h"
#include "ui/Font.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TextView.h"

using Resources::localized;

TariffInfoViewController::TariffInfoViewController()
{
    ui::ViewController::setTitle(localized("tariff_info"));
}

// Must have run before viewDidLoad(), which uses textView_ without a null check.
void TariffInfoViewController::bindLayout(ui::LayoutBindings& bindings) { bindings.outlet("textView", textView_); }

void TariffInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    textView_->setShowsVerticalScrollIndicator(false);
    textView_->setBackgroundColor(ui::clearColor());
    textView_->setFont(ui::Font::system(style::typeDetail));
    textView_->setEditable(false);
    addSwapFunction();
    setTitle(localized("tariff_info"));
    // A local copy: the website put in below replaces a configured one for this page only, and has
    // to be there before filled() reads the map.
    QVariantMap info = SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"));
    // The website where the operator serves it now.
    info.insert(QStringLiteral("ios_software_website"), PavoCommonFun::getWebSiteUrl());
    textView_->setText(TariffInfoFlow::filled(TariffInfoFlow::packagedText(), info));
}

// Shows the navigation bar at each appearance, not just at the first load.
void TariffInfoViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}
