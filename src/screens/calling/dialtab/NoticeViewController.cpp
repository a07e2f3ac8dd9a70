/*
 * Shows a list of notices in a table, serving as the table's data source and delegate. Row count
 * and cell texts are read from noticeDataList_ whenever the table asks, so a new list reaches the
 * screen through setNoticeDataList, which also reloads. Loading the view builds the banner and
 * connects the table; each appearance sets up the navigation bar, which backToPreController hides
 * again before it pops the screen.
 */
#include "screens/calling/dialtab/NoticeViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "platform/Resources.h"
#include "screens/calling/dialtab/DialTipsView.h"
#include "screens/calling/dialtab/NoticeCell.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/StyleSheet.h"
#include "ui/TypeName.h"

using namespace ui;

namespace {
using Resources::localized;
} // namespace

NoticeViewController::NoticeViewController()
{
    // The client's stack makes the bar's title from the title a screen has when pushed.
    ViewController::setTitle(localized("notice_title"));
}

NoticeViewController::~NoticeViewController() = default;

void NoticeViewController::bindLayout(LayoutBindings& b) { b.outlet("noticeTable", noticeTable_); }

void NoticeViewController::setNoticeDataList(const QList<DialExplainObjPtr>& list)
{
    noticeDataList_ = list;
    // Before the layout is bound there is no table; the list is just kept, and the reload in
    // viewDidLoad picks it up.
    if (noticeTable_)
        noticeTable_->reloadData();
}

void NoticeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    noticeNotifyView_ = new DialTipsView(QRectF(0, 0, style::windowWidth, 30));
    noticeNotifyView_->setBackgroundColor(rgb(64, 170, 90));
    noticeNotifyView_->tipsLab()->setTextColor(Qt::white);
    noticeNotifyView_->tipsLab()->setFont(Font::system(style::typeRow));
    noticeNotifyView_->tipsLab()->setText(localized("notice_tips"));
    // noticeTable_ must be bound by this point, as it is used from here on without a test.
    noticeTable_->setTableHeaderView(noticeNotifyView_);
    noticeTable_->setTableFooterView(new View(QRectF(0, 0, style::windowWidth, 20)));
    noticeTable_->setDataSource(this);
    noticeTable_->setDelegate(this);
    noticeTable_->reloadData();
}

void NoticeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    NavigationController* nav = navigationController();
    if (nav)
        nav->setNavigationBarHidden(false);
    navigationItem().setHidesBackButton(true);
    // A plain text button of its own (the string table's "back"), not the stack's back picture.
    navigationItem().setLeftBarButtonItem(makeBarButton(localized("back"), [this] { backToPreController(); }));
    setTitle(localized("notice_title"));
}

void NoticeViewController::backToPreController()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Undoes what viewWillAppear did, so the screen below comes back without the bar.
    nav->setNavigationBarHidden(true);
    // The client's stack slides the screen below in from the left; any other pops plainly.
    if (auto* custom = dynamic_cast<CustomNavigationController*>(nav); custom && !custom->customDelegate()) {
        // The flag is raised for this one pop and then put back to its earlier value, so later
        // pops on the same stack are not affected.
        const bool wasActive = custom->isNeedPopActive();
        custom->setIsNeedPopActive(true);
        custom->popself();
        custom->setIsNeedPopActive(wasActive);
        return;
    }
    nav->popViewControllerAnimated(false);
}

int NoticeViewController::numberOfRowsInSection(TableView*, int) { return int(noticeDataList_.size()); }

TableViewCell* NoticeViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The same name NoticeCell takes as its default reuse identifier, so cells created below can
    // be found again here.
    const QString identifier = ui::typeName<NoticeCell>();
    auto* cell = dynamic_cast<NoticeCell*>(table->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new NoticeCell();
        // Set only on creation: a reused cell already has its mark, whereas the texts are written
        // for every row.
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
    }
    // QList::value gives a default pointer for a row outside the list. A null notice blanks all
    // three labels, so a reused cell cannot keep another notice's text.
    const DialExplainObjPtr notice = noticeDataList_.value(indexPath.row);
    cell->noticeTitleLab()->setText(notice ? notice->explainTitle : QString(""));
    cell->noticeContentLab()->setText(notice ? notice->explainContent : QString(""));
    cell->noticeTimeLab()->setText(notice ? notice->msgTimeStr : QString(""));
    return cell;
}

// Has to hold the cell's lowest label, which ends at 30 + 70 = 100, leaving 5 of the 105 free.
double NoticeViewController::heightForRowAtIndexPath(TableView*, const IndexPath&) { return kRowHeight; }

void NoticeViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
}
