/*
 * Supplies named functions that each put one screen into the window they are given and bring it to
 * a state worth picturing. The screens read their views from JSON layouts through a shared base
 * class, which hands itself to the loader so that bindLayout() can connect outlets and actions.
 * Outlet pointers are null until that load has happened, so the samples touch them only after
 * setting the window's root controller. Each sample ends with settle(), so no animation is left
 * half done.
 */
#include "Gallery.h"

#include "ui/AlertView.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

#include "ui/ActivityIndicator.h"
#include "ui/ImageView.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace gallery {

// The folder fixed at build time is used only when the variable isn't set at all; a variable set
// to an empty string still counts as set.
QString layoutDir() { return qEnvironmentVariable("PAVO_GALLERY_LAYOUTS", QStringLiteral(GALLERY_LAYOUT_DIR)); }

namespace {

// A screen whose layout comes from the gallery's folder.
class GalleryScreen : public ui::ViewController {
public:
    void loadView() override
    {
        const auto r = ui::LayoutLoader::loadFile(layoutDir() + "/" + layoutClassName() + ".json", this);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        setView(r.view);
    }
};

class GalleryNavigationDetail : public GalleryScreen {
public:
    ui::ImageView* avatar = nullptr;
    void bindLayout(ui::LayoutBindings& b) override { b.outlet("avatar", avatar); }
};

class GalleryNavigationRoot : public GalleryScreen {
public:
    ui::Button* pushButton = nullptr;
    void bindLayout(ui::LayoutBindings& b) override
    {
        b.outlet("pushButton", pushButton);
        // The lambda holds a plain pointer to this screen, so the screen has to outlive the button
        // that can trigger it.
        b.action("pushNext", [this](QWidget*) { pushNext(); });
    }
    // Reached both from the layout's action and directly from the "navigation" sample. It
    // dereferences navigationController(), so the screen must already sit in a navigation
    // controller. The push is animated, which is why the sample calls settle() afterwards.
    void pushNext()
    {
        auto detail = std::make_shared<GalleryNavigationDetail>();
        detail->setTitle(QStringLiteral("联系人详情"));
        detail->navigationItem().setRightBarButtonItem(ui::makeBarButton(QStringLiteral("编辑"), {}));
        navigationController()->pushViewController(detail, true);
    }
};

class GalleryTable : public GalleryScreen, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ui::TableView* table = nullptr;
    // Holds the section order, which the map can't supply: QMap sorts its keys, and "#" would come
    // before "A" instead of last. Each key here needs its entry in rows.
    QStringList keys{"A", "B", "C", "L", "W", "Z", "#"};
    QMap<QString, QStringList> rows{{"A", {"Alice Smith", "安娜"}},
                                    {"B", {"白雪", "Bob Lee"}},
                                    {"C", {"陈晨", "Carol Wong", "曹操"}},
                                    {"L", {"李娜", "刘洋", "Leo Young"}},
                                    {"W", {"王伟", "吴敏"}},
                                    {"Z", {"张伟", "赵静"}},
                                    {"#", {"10086"}}};
    void bindLayout(ui::LayoutBindings& b) override { b.outlet("table", table); }
    // The outlet is bound by now, so the table can be connected. Data source and delegate are set
    // before reloadData(), which needs them to fill the table.
    void viewDidLoad() override
    {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setSeparatorColor(QColor(224, 224, 224));
        table->reloadData();
    }
    int numberOfSectionsInTableView(ui::TableView*) override { return int(keys.size()); }
    // value() returns an empty string or list for an unknown section or key, so such a section
    // counts zero rows.
    int numberOfRowsInSection(ui::TableView*, int s) override { return int(rows.value(keys.value(s)).size()); }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* t, const ui::IndexPath& ip) override
    {
        // A reused cell still carries the settings of its earlier row. Font, text and accessory
        // are therefore set on each call, including an explicit None for the rows without an
        // arrow.
        ui::TableViewCell* c = t->dequeueReusableCellWithIdentifier("NameCell");
        if (!c)
            c = new ui::TableViewCell(ui::CellStyle::Default, "NameCell");
        c->textLabel()->setFont(ui::Font::boldSystem(18));
        c->textLabel()->setText(rows.value(keys[ip.section]).value(ip.row));
        // Only the very first row, "Alice Smith", gets the arrow, so one picture shows rows with
        // and without it.
        c->setAccessoryType(ip.section == 0 && ip.row == 0 ? ui::CellAccessory::DisclosureIndicator : ui::CellAccessory::None);
        return c;
    }
    QString titleForHeaderInSection(ui::TableView*, int s) override { return keys.value(s); }
    // The search symbol goes in front of the keys, so the index has eight entries for seven
    // sections. sectionForSectionIndexTitle() has to allow for that shift.
    QStringList sectionIndexTitlesForTableView(ui::TableView*) override { return QStringList{ui::TableView::kIndexSearch} + keys; }
    // Undoes the shift made by the search symbol: entry 1 ("A") gives section 0 and entry 7 ("#")
    // gives section 6. The search symbol itself, entry 0, gives -1, which is no section.
    int sectionForSectionIndexTitle(ui::TableView*, const QString&, int index) override { return index - 1; }
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 50; }
    double heightForHeaderInSection(ui::TableView*, int) override { return 23; }
    void didSelectRowAtIndexPath(ui::TableView* t, const ui::IndexPath& ip) override { t->deselectRowAtIndexPath(ip, true); }
};

class GalleryFields : public GalleryScreen {
public:
    ui::TextField *account = nullptr, *password = nullptr, *nickname = nullptr;
    void bindLayout(ui::LayoutBindings& b) override
    {
        b.outlet("account", account);
        b.outlet("password", password);
        b.outlet("nickname", nickname);
    }
};

class GalleryButtons : public GalleryScreen {
public:
    ui::Button *normal = nullptr, *highlighted = nullptr, *selected = nullptr, *disabled = nullptr;
    ui::ActivityIndicator* spinner = nullptr;
    void bindLayout(ui::LayoutBindings& b) override
    {
        b.outlet("normal", normal);
        b.outlet("highlighted", highlighted);
        b.outlet("selected", selected);
        b.outlet("disabled", disabled);
        b.outlet("spinner", spinner);
    }
    void viewDidLoad() override
    {
        // Highlighting normally lasts only while a button is pressed, so it is forced here for a
        // still picture. The normal and disabled buttons and the spinner are left as the layout
        // made them.
        highlighted->setHighlighted(true);
        selected->setSelected(true);
    }
};

class GalleryBackdrop : public GalleryScreen {};

template <typename T>
std::shared_ptr<T> screen()
{
    return std::make_shared<T>();
}

// Animations are finished first and events processed second, so that events posted by the finished
// animations are handled too before the picture is taken.
void settle()
{
    ui::Animator::shared().finishAll();
    QCoreApplication::processEvents();
}

} // namespace

QList<Sample> samples()
{
    return {
        {"navigation",
         [](ui::Window& w) {
             auto root = screen<GalleryNavigationRoot>();
             root->setTitle(QStringLiteral("通讯录"));
             auto nav = std::make_shared<ui::NavigationController>(root);
             w.setRootViewController(nav);
             // Comes after the root is in its navigation controller and that is in the window,
             // since pushNext() relies on the first.
             root->pushNext();
             settle();
         }},
        {"table",
         [](ui::Window& w) {
             w.setRootViewController(screen<GalleryTable>());
             settle();
         }},
        {"textfield",
         [](ui::Window& w) {
             auto s = screen<GalleryFields>();
             w.setRootViewController(s);
             // Relies on setRootViewController() having loaded the view; before that, account and
             // nickname are still null. The password field is left untouched.
             s->account->setText(QStringLiteral("13800138000"));
             s->nickname->setText(QStringLiteral("小智 Pavo"));
             s->nickname->becomeFirstResponder();
             settle();
         }},
        {"buttons",
         [](ui::Window& w) {
             w.setRootViewController(screen<GalleryButtons>());
             settle();
         }},
        {"alert",
         [](ui::Window& w) {
             w.setRootViewController(screen<GalleryBackdrop>());
             auto* a = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确定要清空全部通话记录吗？此操作不能撤销。"), nullptr,
                                         QStringLiteral("取消"), {QStringLiteral("确定")});
             a->show();
             settle();
         }},
        {"hud",
         [](ui::Window& w) {
             auto s = screen<GalleryBackdrop>();
             w.setRootViewController(s);
             ui::ProgressHUD* hud = ui::ProgressHUD::showHUDAddedTo(s->view(), false, QStringLiteral("请稍候..."));
             hud->setDetailsLabelText(QStringLiteral("正在备份联系人"));
             settle();
         }},
    };
}

} // namespace gallery
