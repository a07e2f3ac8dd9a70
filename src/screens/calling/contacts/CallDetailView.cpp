/*
 * Lists call records in a table, one row per call, and turns a tap on a row into a request to its
 * delegate to call that number. The view is data source and delegate of its own table, so the row
 * count, the cell contents and the taps all read dataList_. A new list is therefore stored first
 * and the table reloaded right after. The static text helpers turn the raw date, type and seconds
 * of a record into what the cell shows.
 */
#include "screens/calling/contacts/CallDetailView.h"

#include "platform/Resources.h"
#include "screens/calling/contacts/ContactCallItemView.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TypeName.h"

using namespace ui;

namespace {
const QString kCellIdentifier = ui::typeName<CallDetailCell>();

Label* detailLabel(const QRectF& frame, double fontSize)
{
    auto* l = new Label(frame);
    l->setFont(Font::system(fontSize));
    l->setTextAlignment(TextAlignment::Left);
    l->setTextColor(style::recordText.color());
    l->setBackgroundColor(clearColor());
    return l;
}
} // namespace

CallDetailCell::CallDetailCell(CellStyle style, const QString& reuseIdentifier) : TableViewCell(style, reuseIdentifier)
{
    setFrame(QRectF(0, 0, style::windowWidth, CallDetailView::kRowHeight));
    callItemView_ = ContactCallItemView::initForDetailWithFrame(QRectF(0, 5, style::windowWidth, 25));
    contentView()->addSubview(callItemView_);
    phoneNumberLabel_ = detailLabel(QRectF(15, 25, 160, 25), 14);
    contentView()->addSubview(phoneNumberLabel_);
    // Shows the day of the call. It shares the top line with the item view and starts at 140,
    // between that view's duration label at 65 and its type label at 270.
    callHoldingLabel_ = detailLabel(QRectF(140, 5, 160, 25), 16);
    contentView()->addSubview(callHoldingLabel_);
}

CallDetailView::CallDetailView(const QRectF& frame, const QList<ContactRecordNodePtr>& dataList, QWidget* parent)
    : View(frame, parent), dataList_(dataList)
{
    table_ = new TableView(bounds(), TableStyle::Plain);
    table_->setRowHeight(kRowHeight);
    // A footer half a unit high draws the closing line under the last row.
    auto* footer = new View(QRectF(0, 0, style::windowWidth, 0.5));
    footer->setBackgroundColor(Qt::lightGray);
    table_->setTableFooterView(footer);
    // Data source and delegate must be in place before reloadData, which has the table ask for its
    // rows.
    table_->setDataSource(this);
    table_->setDelegate(this);
    addSubview(table_);
    table_->reloadData();
}

void CallDetailView::layoutSubviews() { table_->setFrame(bounds()); }

void CallDetailView::reloadCallDetailDataWithList(const QList<ContactRecordNodePtr>& list)
{
    dataList_ = list;
    table_->reloadData();
}

QString CallDetailView::dayText(const QString& dateText)
{
    // The day is what stands before the first colon: "2014-05-06:12:30:45" gives "2014-05-06",
    // which splits into 2014, 05 and 06. Leading zeros stay, since the pieces are never turned
    // into numbers.
    const QStringList parts = dateText.section(QLatin1Char(':'), 0, 0).split(QLatin1Char('-'));
    if (parts.size() > 2)
        return QStringLiteral("%1年%2月%3日").arg(parts.at(0), parts.at(1), parts.at(2));
    return QString();
}

QString CallDetailView::callTypeText(int type)
{
    if (type == 0)
        return Resources::localizedString(QStringLiteral("dial_assistant_call_type_back"));
    if (type == 1)
        return Resources::localizedString(QStringLiteral("dial_assistant_call_type_direct"));
    return QString();
}

QString CallDetailView::durationText(int seconds)
{
    const QString h = Resources::localizedString(QStringLiteral("callDetail_time_hour"));
    const QString m = Resources::localizedString(QStringLiteral("callDetail_time_minute"));
    const QString s = Resources::localizedString(QStringLiteral("callDetail_time_second"));
    // For example 3725 s: 3725 / 3600 = 1 hour, the remaining 125 / 60 = 2 minutes, and 3725 % 60
    // = 5 seconds. Smaller units are kept even at zero, so 3600 s shows 1, 0 and 0.
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + h + QString::number(seconds % 3600 / 60) + m +
               QString::number(seconds % 60) + s;
    if (seconds >= 60)
        return QString::number(seconds / 60) + m + QString::number(seconds % 60) + s;
    if (seconds >= 1)
        return QString::number(seconds) + s;
    return QString();
}

int CallDetailView::numberOfRowsInSection(TableView*, int) { return int(dataList_.size()); }

TableViewCell* CallDetailView::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when the one returned is of
    // another class; either way a new cell is made under the same identifier.
    auto* cell = dynamic_cast<CallDetailCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = new CallDetailCell(CellStyle::Default, kCellIdentifier);
    // value() returns a null pointer for a row outside the list, so one test covers a stale row
    // and an empty entry.
    const ContactRecordNodePtr record = dataList_.value(indexPath.row);
    if (!record)
        return cell;
    // The one date text feeds two labels: dayText takes the part before the first colon, the item
    // view the hours and minutes after it.
    cell->callHoldingLabel()->setText(dayText(record->recordDateString()));
    cell->callItemView()->holdingTime(record->recordDateString(), durationText(record->recordTotalTime()),
                                      callTypeText(record->recordType()));
    cell->phoneNumberLabel()->setText(record->phoneNum());
    return cell;
}

void CallDetailView::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The row is deselected first, so the selection goes even when the record has no number and no
    // call follows.
    table->deselectRowAtIndexPath(indexPath, true);
    const ContactRecordNodePtr record = dataList_.value(indexPath.row);
    if (record && !record->phoneNum().isEmpty() && callDelegate_)
        callDelegate_->callDetailViewCallWithNumber(record->phoneNum(), record->contactID());
}
