#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/AdCarouselView.h"
#include "app/views/RichTextLabel.h"
#include "screens/promotions/messages/MessageCentreRows.h"
#include "ui/TableView.h"

#include <QPointer>

namespace ui {
class Button;
class View;
}

// "消息中心": the system messages the client has stored, newest first, each a date and a
// speech bubble (an optional title, the marked-up text, a button that leads where the
// message says), under the ad carousel of slot "301001". Opening it marks every message
// read. The rows are worked out at load (MessageCentreRows); a bubble's views are made when
// its row comes into sight, so thousands of messages open as fast as a few.
class MessageViewController : public BaseViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public RichTextLabelDelegate,
                              public AdCarouselViewDelegate {
public:
    static constexpr const char* kAdType = "301001";
    static constexpr const char* kButtonEvent = "Sysmessage_click_btn";
    static constexpr const char* kTitle = "消息中心";

    MessageViewController();
    ~MessageViewController() override;

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Reads the store, builds the rows and marks the messages read.
    void initData();
    // The bubble of a message (bubble picture, content, button), as wide as the bubble
    // picture and as high as the row.
    QWidget* bubbleView(int bubbleIndex);
    // The content: the title strip and the text.
    QWidget* assembleMessageAtIndex(int bubbleIndex);
    // Fills a label with a message's text: its links (web addresses found in the text as
    // shown), and the picture layer for its pictures.
    void creatAttributedLabel(int bubbleIndex, RichTextLabel* label);
    void clickMessageBtn(ui::Button* button);

    ui::TableView* chatTableView() const { return chatTableView_; }
    AdCarouselView* adCarouselView() const { return adCarouselView_; }
    const MessageCentreRows& rows() const { return rows_; }

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    // Rich-text label: a tapped link opens outside (web addresses only); the label follows nothing.
    bool attributedLabelShouldFollowLink(RichTextLabel* label, const RichTextLink& link) override;
    void imageTouched(const QVariantList& entry) override { (void)entry; }
    // Carousel: its first ad makes it the table's header.
    void AdCarouselViewDataChanged(AdCarouselView* carousel) override;

private:
    QWidget* dateView(const QDate& date);

    ui::TableView* chatTableView_ = nullptr;
    QPointer<AdCarouselView> adCarouselView_;
    ui::View* carouselParking_ = nullptr;
    MessageCentreRows rows_;
};
