#pragma once

#include "app/navigation/BaseViewController.h"
#include "app/views/AdCarouselView.h"

#include <QPointer>

#include <memory>

class MenuTable;
namespace ui {
class TableView;
}

// The guides: a menu of packaged texts (tariffs, use, recharge, the invitation rules while
// the feature switch is on, suggestions) under the ad carousel of slot "400001" and over an
// encouragement card; each guide opens the text screen with a button to a related page.
// One instance, made on first use; its menu is built when its view loads.
class RaidersViewController : public BaseViewController, public AdCarouselViewDelegate {
public:
    static constexpr char kAdSlot[] = "400001";
    static constexpr double kRowHeight = 40;

    static RaidersViewController& sharedInstance();
    static std::shared_ptr<RaidersViewController> sharedPointer();

    RaidersViewController();
    ~RaidersViewController() override;

    ui::TableView* raidersTableView() const { return raidersTableView_; }
    MenuTable* menu() const;
    AdCarouselView* adCarouselView() const { return adCarouselView_; }

    void buildDataModel();
    void displayTariffInfoViewController();
    void displayUseInfoViewController();
    void displayRechargeInfoViewController();
    void displayAwardRuleViewController();
    void displaySuggestViewController();

    void AdCarouselViewDataChanged(AdCarouselView* carousel) override;

    void bindLayout(ui::LayoutBindings& b) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    class Menu;
    void openGuide(int tag);
    bool carouselShows() const;
    // The carousel as the table's header while it has ads to show; kept aside otherwise.
    void placeCarousel();

    ui::TableView* raidersTableView_ = nullptr;
    std::unique_ptr<Menu> menu_;
    QPointer<AdCarouselView> adCarouselView_;
};
