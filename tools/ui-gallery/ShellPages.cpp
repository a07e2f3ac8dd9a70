/*
 * Builds the pages of the application shell's gallery from the application's own views and
 * controllers, filled with fixed sample data. Each page function receives an empty window, gives
 * it a root controller, and then adds an overlay or drives the controller into the state to be
 * pictured. It returns whatever the caller must hold until the picture is taken, or null when the
 * window's own references are enough. Frames are written for a window of 320 by 480 points, the
 * size the gallery's main program creates.
 */
#include "ShellPages.h"

#include "app/views/AdPageControl.h"
#include "app/navigation/BaseViewController.h"
#include "app/dialogs/CustomAlertView.h"
#include "app/navigation/CustomNavigationController.h"
#include "app/dialogs/CustomPointView.h"
#include "app/views/DialExplainItemView.h"
#include "app/views/MoreCellView.h"
#include "app/views/PavoAttributedLabel.h"
#include "app/navigation/PavoTabBarController.h"
#include "app/dialogs/PavoTipsView.h"
#include "app/dialogs/QmDateChooseView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// A screen with a few rows of text, so that pictures of it read as a screen.
class SampleScreen : public BaseViewController {
public:
    SampleScreen(const QString& title, const QStringList& rows, QColor accent)
        : rows_(rows), accent_(accent)
    {
        // The qualified call runs the base version directly, bypassing any override of setTitle
        // further down the hierarchy.
        ViewController::setTitle(title);
    }
    // Row i is placed at y = 14 + 45 * i: each cell is 44 high and the remaining point is a gap
    // that shows the background. Six contacts thus start at 14 and end at 283. An empty list adds
    // nothing, which smallViews() uses to get a bare screen.
    void viewDidLoad() override
    {
        BaseViewController::viewDidLoad();
        double y = 14;
        for (const QString& row : rows_) {
            auto* cell = new View(QRectF(0, y, 320, 44));
            cell->setBackgroundColor(Qt::white);
            auto* dot = new View(QRectF(14, 12, 20, 20));
            dot->setBackgroundColor(accent_);
            // Half the 20-point side, which turns the square into a circle.
            dot->setCornerRadius(10);
            cell->addSubview(dot);
            auto* l = new Label(QRectF(46, 0, 250, 44));
            l->setFont(Font::system(15));
            l->setTextColor(rgb(48, 48, 48));
            l->setText(row);
            cell->addSubview(l);
            viewProps()->addSubview(cell);
            y += 45;
        }
    }

private:
    QStringList rows_;
    QColor accent_;
};

// A minimal dial tab: it has no dial plate and makes no calls, but answers both text queries with
// typed. That string stays empty until tabBar() fills it to picture the dialing state.
class GalleryDialScreen : public ViewController, public PavoDialTabScreen {
public:
    QString typed;
    void showDialPlate(bool) override {}
    QString t9pushKeyStr() const override { return typed; }
    QString dialPlateNumberText() const override { return typed; }
    void startCallWithPhoneNumber(const QString&, const QString&, int) override {}
    // This class doesn't derive from BaseViewController, so it takes over that class's background
    // colour itself to match the other tabs.
    void viewDidLoad() override { viewProps()->setBackgroundColor(BaseViewController::backgroundColor()); }
};

std::shared_ptr<SampleScreen> contactsScreen()
{
    return std::make_shared<SampleScreen>("联系人", QStringList{"王小明", "李华", "张伟", "陈静", "刘洋", "赵敏"},
                                          style::accent.color());
}

// Needs two screens on the stack, as a drag back has to reveal something. The push is not
// animated, and anything still running is finished before the gesture starts, so the drag begins
// from a resting state.
std::shared_ptr<void> navigationDrag(Window& window)
{
    auto nav = std::make_shared<CustomNavigationController>(contactsScreen());
    window.setRootViewController(nav);
    nav->pushViewController(std::make_shared<SampleScreen>("设置", QStringList{"账号与安全", "拨号方式", "关于我们"},
                                                           rgb(46, 170, 88)),
                            false);
    Animator::shared().finishAll();
    // Half-way through a drag back: the screen below at 97 % under a lighter veil.
    nav->panGesture(GestureRecognizer::State::Began, QPointF(20, 200), QPointF(20, 200));
    // The finger moves from x = 20 to x = 180, which is 160 of the window's 320 points. No Ended
    // event follows, so the stack stays in mid-drag.
    nav->panGesture(GestureRecognizer::State::Changed, QPointF(180, 200), QPointF(180, 200));
    return nav;
}

// Pictures the tab bar in two states chosen by dialing: at rest, or with digits typed. The
// controllers are in the window before the bar is drawn and its badges are set. The navigation
// controller is returned so that it outlives this function.
std::shared_ptr<void> tabBar(Window& window, bool dialing)
{
    auto dial = std::make_shared<GalleryDialScreen>();
    auto tabs = std::make_shared<PavoTabBarController>();
    tabs->setViewControllers({dial, contactsScreen(),
                              std::make_shared<SampleScreen>("充值", QStringList{"30元", "50元", "100元"}, rgb(232, 62, 58)),
                              std::make_shared<SampleScreen>("更多", QStringList{"设置", "帮助"}, rgb(140, 140, 140))});
    auto nav = std::make_shared<CustomNavigationController>(tabs);
    window.setRootViewController(nav);
    tabs->customTabBar();
    tabs->setBadgeValue(5, 1);
    // A value above 99, to picture how the bar shows a number too large for a small badge; the 5
    // above is the ordinary case.
    tabs->setBadgeValue(120, 3);
    if (dialing) {
        // Filled in before the bar is switched over, so that code asking the dial screen for its
        // text from here on finds the seven digits.
        dial->typed = "1380013";
        tabs->changeFirstButtonImage(true);
        tabs->showDialAndContactButton();
    } else {
        tabs->changeFirstButtonImage(false);
    }
    Animator::shared().finishAll();
    return nav;
}

// Types 1 to 4 each pick their own factory function; any other value falls to the login alert,
// which the page list requests as type 5. Null delegates are passed because nobody answers the
// buttons in a still picture.
std::shared_ptr<void> alert(Window& window, int type)
{
    window.setRootViewController(std::make_shared<CustomNavigationController>(contactsScreen()));
    CustomAlertView* a = nullptr;
    switch (type) {
    case 1: a = CustomAlertView::initWithTitle("删除记录", "确定要删除这条通话记录吗？", "删除", "取消", nullptr); break;
    case 2: a = CustomAlertView::initWithTitle("提示", "密码修改成功", "我知道了"); break;
    case 3: a = CustomAlertView::initProgressAlertViewWithTitle("正在备份", "请稍候…", "取消", nullptr); break;
    case 4: a = CustomAlertView::initTextFieldWithTitle("区号", "请输入区号", "确定", "取消", nullptr); break;
    default: a = CustomAlertView::initLoginWithDelegate(nullptr, "10086001", "请输入账号密码", "确定"); break;
    }
    // On the page's own window (show() puts it on the application's main window).
    a->setFrame(window.bounds());
    window.addOverlay(a, Window::LevelAlert);
    Animator::shared().finishAll();
    // Moving the focus to the window takes it from the password field. A caret visible or not
    // depending on the moment would make pictures differ between runs.
    if (type == 5)
        window.setFocus();  // no blinking caret in the picture
    return nullptr;
}

std::shared_ptr<void> dateChooser(Window& window)
{
    window.setRootViewController(std::make_shared<CustomNavigationController>(
        std::make_shared<SampleScreen>("签到提醒", QStringList{"每天提醒我签到"}, style::accent.color())));
    // Sits on the bottom edge: 250 high from y = 230, which ends at 480. The frame is fixed and
    // doesn't follow the window's real height.
    auto* chooser = new QmDateChooseView(QRectF(0, 480 - 250, 320, 250), QmDateChooseView::Time, nullptr);
    // A constant date and time, set before the chooser is shown, keeps the picture the same
    // whatever day the tool runs.
    chooser->setDate(QDateTime(QDate(2026, 1, 1), QTime(8, 30)));
    // Added after the root controller's view, so the chooser lies above the screen.
    viewOf(&window)->addSubview(chooser);
    chooser->show();
    Animator::shared().finishAll();
    return nullptr;
}

std::shared_ptr<void> tipsWindow(Window& window)
{
    window.setRootViewController(std::make_shared<CustomNavigationController>(contactsScreen()));
    // Both buttons are plain values that are copied into the list passed to PavoTipsView, so their
    // colours have to be set before that; changes made to call or later afterwards would not reach
    // the view.
    PavoTipsButton call = PavoTipsButton::titled("立即绑定手机");
    call.backgroundColor = style::accent.color();
    call.titleColor = Qt::white;
    call.textAlignment = 1;
    PavoTipsButton later = PavoTipsButton::titled("以后再说");
    later.backgroundColor = rgb(238, 238, 238);
    later.titleColor = rgb(98, 98, 98);
    later.textAlignment = 1;
    auto* tips = new PavoTipsView("绑定手机", "绑定手机号后，来电显示您的号码，好友更容易认出您。", 0, nullptr,
                                  {call, later}, &window);
    tips->show();
    Animator::shared().finishAll();
    return nullptr;
}

// Collects several small views on one empty screen, stacked from top to bottom by fixed frames:
// the card ends at 195, the page indicator spans 204 to 220, the label 228 to 288, and the cells
// start at 296. A change in one height means moving the frames below it.
std::shared_ptr<void> smallViews(Window& window)
{
    auto screen = std::make_shared<SampleScreen>("小部件", QStringList{}, style::accent.color());
    window.setRootViewController(std::make_shared<CustomNavigationController>(screen));
    AbstractView* root = screen->viewProps();

    auto* card = new DialExplainItemView(QRectF(6, 8, 308, 187),
                                         "拨号盘支持首字母和拼音搜索联系人，输入数字即可快速找到好友。", nullptr);
    card->explanBgView()->setImage(Image::named("explain_item_2.png"));
    root->addSubview(card);

    // Starts with width 0, and its width is read back for centring only once the number of pages
    // is set. A width of 60, for example, would give x = 130. Centring before setNumberOfPages()
    // would use the wrong width.
    auto* pages = new AdPageControl(QRectF(0, 204, 0, 16));
    pages->setNumberOfPages(5);
    pages->setCurrentPage(1);
    pages->setFrame(QRectF((320 - pages->frame().width()) / 2, 204, pages->frame().width(), 16));
    root->addSubview(pages);

    auto* spaced = new PavoAttributedLabel(QRectF(20, 228, 280, 60));
    spaced->setFont(Font::system(14));
    spaced->setTextColor(rgb(108, 115, 121));
    spaced->setCharacterSpacing(2);
    spaced->setLineSpacing(2);
    // The line break makes two paragraphs, so the picture shows the gap between them as well as
    // the character spacing.
    spaced->setText("字距 2 点\r\n段落之间 5 点");
    root->addSubview(spaced);

    double y = 296;
    // The two cells land at y = 296 and y = 335, 38 high with a one-point gap. Only the first
    // carries the red mark, so both looks appear together.
    for (const auto& [title, badge] : {std::pair{QStringLiteral("系统消息"), true}, std::pair{QStringLiteral("意见反馈"), false}}) {
        auto* cell = new MoreCellView(CellStyle::Default, "more");
        cell->setFrame(QRectF(0, y, 320, 38));
        cell->textLable()->setText(title);
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        if (badge) {
            cell->tipsImgView()->setImage(Image::named("tab_red_mark"));
            // Centred vertically in the cell: 11 + 16 + 11 = 38.
            cell->tipsImgView()->setFrame(QRectF(86, 11, 16, 16));
            cell->tipsImgView()->setHidden(false);
        }
        root->addSubview(cell);
        y += 39;
    }
    return screen;
}

std::shared_ptr<void> pointView(Window& window)
{
    window.setRootViewController(std::make_shared<CustomNavigationController>(contactsScreen()));
    auto* tip = new CustomPointView(window.bounds());
    tip->setBackgroundColor(rgb(0, 0, 0, 0.8));
    tip->tipBackgroundImageView()->setImage(Image::named("calldirect_tip_backview"));
    tip->tipTitle()->setText("直拨提示");
    tip->tipLable()->setText("直拨电话将使用您的网络流量，建议在无线网络下使用。");
    tip->backButton()->setTitle("我知道了");
    tip->backButton()->setBackgroundColor(rgb(250, 108, 70));
    viewOf(&window)->addSubview(tip);
    return nullptr;
}

} // namespace

// The order here is the order of rendering. A page's name is both the filter word on the command
// line and the name of its PNG file, so names must be unique, or a later page overwrites an
// earlier picture, and must be valid in a file name. Functions that need an extra argument are
// wrapped in lambdas to fit the one-parameter build signature.
QList<ShellGalleryPage> shellGalleryPages()
{
    return {
        {"navigation-drag", "The client's navigation stack mid-drag: the screen below, scaled, under the mask",
         navigationDrag},
        {"tab-bar", "The drawn tab bar with badges (5 and above 99), the dial tab selected",
         [](Window& w) { return tabBar(w, false); }},
        {"tab-bar-dialing", "While digits are typed: the call and contacts buttons, the tips button slid in",
         [](Window& w) { return tabBar(w, true); }},
        {"alert-1", "Custom alert type 1: two buttons", [](Window& w) { return alert(w, 1); }},
        {"alert-2", "Custom alert type 2: one button", [](Window& w) { return alert(w, 2); }},
        {"alert-3", "Custom alert type 3: progress", [](Window& w) { return alert(w, 3); }},
        {"alert-4", "Custom alert type 4: text field", [](Window& w) { return alert(w, 4); }},
        {"alert-5", "Custom alert type 5: password check", [](Window& w) { return alert(w, 5); }},
        {"date-chooser", "The date chooser in time mode", dateChooser},
        {"tips-window", "The tip window (second key window) with two buttons", tipsWindow},
        {"point-view", "The tip overlay", pointView},
        {"small-views", "Notice card, page indicator, spaced label, menu cells", smallViews},
    };
}
