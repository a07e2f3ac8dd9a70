#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/AdCarouselView.h"
#include "screens/recharge/assistant/AssistantFlow.h"
#include "ui/TableView.h"

#include <QPointer>
#include <QVariantList>

class AssistantCell;

// The dial-assistant hub (page 101): the balance, the fee page, the international code,
// the tariff and the offers, under the carousel of ad slot "000201". With the server's
// feature switch off only the balance and the international code. The carousel becomes the
// table's header as soon as it has ads, and stays; while it is the header a drag that
// starts on it pages the ads instead of pulling the hub back.
class AssistantViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public AdCarouselViewDelegate {
public:
    AssistantViewController();
    ~AssistantViewController() override;

    // The router's explain-tip items: kept, not shown.
    const QVariantList& dataList() const { return dataList_; }
    void setDataList(const QVariantList& items) { dataList_ = items; }

    ui::TableView* assistantTable() const { return assistantTable_; }
    AdCarouselView* adCarouselView() const { return adCarouselView_; }
    const QList<AssistantFlow::Row>& rows() const { return rows_; }
    // The cell of a row while it is on screen.
    AssistantCell* cellOf(AssistantFlow::Row row) const;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // AdCarouselViewDelegate
    void AdCarouselViewDataChanged(AdCarouselView* carousel) override;
    void adCarouselDataChangedInMain();

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void setIgnoredDragRect(const QRectF& rect);
    void ignoreDragsOnCarousel();
    void open(AssistantFlow::Row row);

    QVariantList dataList_;
    QList<AssistantFlow::Row> rows_;
    ui::TableView* assistantTable_ = nullptr;
    QPointer<AdCarouselView> adCarouselView_;
};
