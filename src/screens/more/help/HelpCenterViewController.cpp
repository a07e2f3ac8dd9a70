/*
 * Loads the packaged help text once, when the view loads, and shows it read-only; each appearance
 * brings the navigation bar back.
 */
#include "screens/more/help/HelpCenterViewController.h"

#include "platform/Resources.h"
#include "screens/more/help/RaidersFlow.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/TextView.h"

#include <QFile>

using Resources::localized;

HelpCenterViewController::HelpCenterViewController()
{
    // Gives the screen a title before its view exists; viewDidLoad sets it again through
    // BaseViewController.
    ViewController::setTitle(localized("HelpCenter"));
}

void HelpCenterViewController::bindLayout(ui::LayoutBindings& b)
{
    b.outlet("bgView", bgView_);
    b.outlet("textView", textView_);
}

void HelpCenterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    QString text;
    // The path is null when the package has no such text; open() then fails and the text stays
    // empty.
    QFile file(RaidersFlow::helpTextPath());
    // A missing text shows an empty view.
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    textView_->setText(text);
    textView_->setShowsVerticalScrollIndicator(true);
    textView_->setEditable(false);
    textView_->setScrollEnabled(true);
    addSwapFunction();
    BaseViewController::setTitle(localized("HelpCenter"));
}

void HelpCenterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}
