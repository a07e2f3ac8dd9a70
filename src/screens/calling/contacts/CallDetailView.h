#pragma once

#include "contact/ContactRecordNode.h"
#include "ui/TableView.h"
#include "ui/Weak.h"

class ContactCallItemView;

class CallDetailViewDelegate : public ui::Referent {
public:
    virtual ~CallDetailViewDelegate() = default;
    virtual void callDetailViewCallWithNumber(const QString& number, int contactID) = 0;
};

// One row of the full call history: the call's time, duration and type, its number and day.
class CallDetailCell : public ui::TableViewCell {
public:
    CallDetailCell(ui::CellStyle style, const QString& reuseIdentifier);
    ContactCallItemView* callItemView() const { return callItemView_; }
    ui::Label* phoneNumberLabel() const { return phoneNumberLabel_; }
    ui::Label* callHoldingLabel() const { return callHoldingLabel_; }

private:
    ContactCallItemView* callItemView_ = nullptr;
    ui::Label* phoneNumberLabel_ = nullptr;
    ui::Label* callHoldingLabel_ = nullptr;
};

// The single calls of one call-log row, one per line, that the contact detail screen embeds.
// A tap on a call with a number asks the delegate to call it.
class CallDetailView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 55;

    CallDetailView(const QRectF& frame, const QList<ContactRecordNodePtr>& dataList, QWidget* parent = nullptr);

    void reloadCallDetailDataWithList(const QList<ContactRecordNodePtr>& list);
    QList<ContactRecordNodePtr> dataList() const { return dataList_; }
    void setCallDelegate(CallDetailViewDelegate* d) { callDelegate_ = d; }
    ui::TableView* table() const { return table_; }

    // "2014年05月06日" of a record date text; empty when it has fewer than three date pieces.
    static QString dayText(const QString& dateText);
    // The string-table text of a call type (0 call-back, 1 direct), empty for another type.
    static QString callTypeText(int type);
    // "1小时2分5秒", "59秒", and no text for 0 s (the units from the string table).
    static QString durationText(int seconds);

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void layoutSubviews() override;

private:
    QList<ContactRecordNodePtr> dataList_;
    ui::Weak<CallDetailViewDelegate> callDelegate_;
    ui::TableView* table_ = nullptr;
};
