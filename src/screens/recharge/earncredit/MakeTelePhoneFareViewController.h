#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareFlow.h"
#include "ui/TableView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace ui

// The ways to earn free call credit the server lists (page 519), with the reward rules in
// a panel that opens by itself on the first visit after installation and from the bar's
// "规则" button after that. The picture under the list leads back to the dial tab.
class MakeTelePhoneFareViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    static constexpr char kRulesButtonTitle[] = "规则";

    MakeTelePhoneFareViewController();
    ~MakeTelePhoneFareViewController() override;

    void showRewardRulesButtonAction();
    void closeRewardRulesButtonAction();
    // Back to the root of the stack, without animation.
    void goOtherButtonAction();
    bool rulesShown() const;

    const MakeTelePhoneFareFlow::Entries& entries() const { return entries_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::TableView* listView() const { return listView_; }
    ui::ImageView* bottomTipView() const { return bottomTipView_; }
    ui::Button* goOtherButton() const { return goOtherButton_; }
    ui::View* rewardRulesView() const { return rewardRulesView_; }
    ui::View* rewardRulesbgView() const { return rewardRulesbgView_; }
    ui::Label* rewardRulesTitleLableView() const { return rewardRulesTitleLableView_; }
    ui::Label* rewardRulesTextLableView() const { return rewardRulesTextLableView_; }
    ui::Label* rewardRulesTextMainLableView() const { return rewardRulesTextMainLableView_; }
    ui::Button* rewardRulesShowButton() const { return rewardRulesShowButton_; }
    ui::Button* rewardRulesCloseButton() const { return rewardRulesCloseButton_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Table
    int numberOfRowsInSection(ui::TableView* table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) override;

private:
    void showRules(bool shown);

    MakeTelePhoneFareFlow::Entries entries_;
    ui::ScrollView* scrollView_ = nullptr;
    ui::TableView* listView_ = nullptr;
    ui::ImageView* bottomTipView_ = nullptr;
    ui::Button* goOtherButton_ = nullptr;
    ui::View* rewardRulesView_ = nullptr;
    ui::View* rewardRulesbgView_ = nullptr;
    ui::ImageView* rewardRulesBgImageView_ = nullptr;
    ui::Label* rewardRulesTitleLableView_ = nullptr;
    ui::Label* rewardRulesTextLableView_ = nullptr;
    ui::Label* rewardRulesTextMainLableView_ = nullptr;
    ui::ImageView* rewardRulesCloseImageView_ = nullptr;
    ui::Button* rewardRulesShowButton_ = nullptr;
    ui::Button* rewardRulesCloseButton_ = nullptr;
};
