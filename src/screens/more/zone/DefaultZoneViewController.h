#pragma once

#include "app/navigation/BaseViewController.h"
#include "screens/more/ScreenTimers.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"

// The default code of the signed-in account: the area code put in front of a fixed-line
// number dialled without one (from the dial settings), or the international code the
// dial-assistant hub shows (`isSetCityCode`). Whatever the field holds is stored as typed
// (the empty text for none), with no check.
class DefaultZoneViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr qint64 kLeaveDelayMs = 2000;
    static constexpr double kSuccessSeconds = 1.5;
    static constexpr char kSettingText[] = "设置中...";
    static constexpr char kDoneText[] = "设置成功";

    DefaultZoneViewController();
    ~DefaultZoneViewController() override;

    // Set by the opener before the view loads.
    bool isSetCityCode() const { return isSetCityCode_; }
    void setIsSetCityCode(bool on);

    void clickSetZone();

    bool textFieldShouldReturn(ui::TextField* field) override;

    ui::Label* topTipsLab() const { return topTipsLab_; }
    ui::Label* buttomTipsLab() const { return buttomTipsLab_; }
    ui::TextField* zoneTextFiled() const { return zoneTextFiled_; }
    ui::Button* confirmBtn() const { return confirmBtn_; }
    ui::View* brannerView() const { return brannerView_; }

    void bindLayout(ui::LayoutBindings& bindings) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    bool isSetCityCode_ = false;
    ScreenTimers timers_;
    ui::Label* topTipsLab_ = nullptr;
    ui::Label* buttomTipsLab_ = nullptr;
    ui::TextField* zoneTextFiled_ = nullptr;
    ui::Button* confirmBtn_ = nullptr;
    ui::View* brannerView_ = nullptr;
};
