#include "screens/more/about/AboutUSViewController.h"

#include "app/shell/SignInSession.h"
#include "core/PavoCommonFun.h"
#include "platform/Resources.h"
#include "screens/more/service/CustomerService.h"
#include "ui/AlertView.h"
#include "ui/EditMenu.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"

using Resources::localized;

namespace {

// Two lookups: the "ios_software_info" group, then the key within it. An absent key gives an empty
// text, so the version label would read just "V ".
QString softwareInfo(const char* key)
{
    return SignInSession::clientConfigurationWithKey(QStringLiteral("ios_software_info"))
        .value(QLatin1String(key))
        .toString();
}

} // namespace

AboutUSViewController::AboutUSViewController()
{
    // Gives the screen a title before its view is loaded; viewDidLoad sets it again through
    // BaseViewController.
    ViewController::setTitle(localized("setup_about_us"));
}

// The localized text is a template that the number is filled into. copyQQNumber asks for the
// number in the same way, so the row and the copy agree.
QString AboutUSViewController::qqRowText()
{
    return Resources::fillTemplate(localized("server_QQ_tip"), {PavoCommonFun::getCustomerQQ()});
}

QString AboutUSViewController::serviceRowText()
{
    // Label and value share the cell's one text label, so nine spaces keep them apart.
    return QStringLiteral("客服微信") + QString(9, QLatin1Char(' ')) + softwareInfo("ios_software_service_wechat");
}

void AboutUSViewController::bindLayout(ui::LayoutBindings& b)
{
    // These names must match the outlet names in the layout. An outlet left null makes viewDidLoad
    // stop before it fills the page.
    b.outlet("versionLbl", versionLbl_);
    b.outlet("companyName", companyName_);
    b.outlet("companyTime", companyTime_);
    b.outlet("tableView", tableView_);
}

void AboutUSViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    viewProps()->setBackgroundColor(style::formBackground.color());
    BaseViewController::setTitle(localized("setup_about_us"));
    addSwapFunction();
    // A package whose layout did not load (the loader logged why) leaves an empty page that
    // still goes back, not a crash.
    if (!versionLbl_ || !companyName_ || !companyTime_ || !tableView_)
        return;
    versionLbl_->setTextColor(Qt::black);
    versionLbl_->setFont(ui::Font::system(style::typeRow));
    versionLbl_->setText(QStringLiteral("V ") + softwareInfo("ios_software_version"));
    companyName_->setTextColor(Qt::black);
    companyName_->setFont(ui::Font::system(style::typeDetail));
    companyName_->setText(softwareInfo("ios_software_copyright"));
    companyTime_->setTextColor(Qt::black);
    companyTime_->setFont(ui::Font::system(style::typeCaption));
    companyTime_->setText(QStringLiteral("All Rights Reserved"));
    tableView_->setScrollEnabled(false);
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setSeparatorStyle(ui::SeparatorStyle::SingleLine);
    // Data source and delegate are set before reloadData, which needs them to ask for the rows.
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->reloadData();
}

// Done at each appearance and not once at load, since another screen on the same stack may have
// hidden the bar in the meantime.
void AboutUSViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (ui::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

int AboutUSViewController::numberOfRowsInSection(ui::TableView*, int) { return 2; }

double AboutUSViewController::heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) { return kRowHeight; }

// Both rows share one reuse identifier, so a cell can come back with the other row's text;
// everything is therefore set again each time. Any row but kServiceRow gets the QQ text.
ui::TableViewCell* AboutUSViewController::cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    auto* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("cell"));
    cell->setBackgroundColor(Qt::white);
    cell->textLabel()->setFont(ui::Font::system(style::typeBody));
    cell->textLabel()->setTextColor(Qt::black);
    cell->textLabel()->setText(indexPath.row == kServiceRow ? serviceRowText() : qqRowText());
    return cell;
}

void AboutUSViewController::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath)
{
    // Clears the selection first, so the row does not stay highlighted once the sheet or the alert
    // is gone.
    table->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == kServiceRow)
        callCustomerService();
    else if (indexPath.row == kQQRow)
        copyQQNumber();
}

void AboutUSViewController::callCustomerService()
{
    CustomerService::showSheet(view(), softwareInfo("ios_software_name"));
}

// Copies the bare number, not the sentence shown in the row, so it can be pasted as it is. The
// alert only confirms the copy.
void AboutUSViewController::copyQQNumber()
{
    ui::Pasteboard::setString(PavoCommonFun::getCustomerQQ());
    auto* alert = new ui::AlertView(QStringLiteral("复制成功"), QStringLiteral("您可以把号码粘贴到其他地方"), nullptr,
                                    QStringLiteral("确定"));
    alert->show();
}
