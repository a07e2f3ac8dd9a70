// Layout files into views and outlets; bad files refused with the file and the view named.
#include "platform/Resources.h"
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using pavo::test::UiHarness;
using namespace ui;

namespace {

// Loads a good JSON layout and a table of variants, and checks either the bound views or the
// wording of the refusal. Two owners, a view controller and a view nested in its layout, declare
// their outlets and actions by name in bindLayout; the loader fills those pointers and connects
// the events. Most refusal cases are text edits of kGood, so its exact spelling matters to two
// tests. Tests that load through a screen write a file into a temporary directory and point
// Resources there until the view has loaded.
class PlateView : public View, public LayoutOwner {
public:
    Label* numberLab = nullptr;
    int keys = 0;
    void bindLayout(LayoutBindings& b) override
    {
        // Names below the PlateView object in kGood are looked up here, not in
        // SampleViewController, although the plate itself is an outlet of that controller.
        b.outlet("numberLab", numberLab);
        b.action("clickedKey", [this](QWidget*) { ++keys; });
    }
    QString layoutClassName() const override { return "PlateView"; }
};
// The layout names this class as a string, so the loader can create one only once the name is
// registered; an unregistered name is refused like 'Lable' in the cases below.
UI_REGISTER_VIEW_CLASS(PlateView);

class SampleViewController : public ViewController {
public:
    Label* titleLabel = nullptr;
    Button* editBtn = nullptr;
    PlateView* plate = nullptr;
    int edits = 0;
    bool loaded = false;
    void bindLayout(LayoutBindings& b) override
    {
        b.outlet("titleLabel", titleLabel);
        b.outlet("editBtn", editBtn);
        b.outlet("plate", plate);
        // Kept apart from the plate's counter, so a tap wired to the wrong owner shows up in the
        // totals.
        b.action("editCallList", [this](QWidget*) { ++edits; });
    }
    void viewDidLoad() override { loaded = true; }
};

// The refusal cases search this text with QByteArray::replace, which returns it unchanged when
// nothing matches. Respacing an entry such as "class": "Label", "outlet": "titleLabel" makes its
// case load the good layout, and that case then fails at r.ok().
const char* kGood = R"({
  "class": "SampleViewController",
  "view": { "class": "View", "frame": [0, 0, 320, 480], "properties": { "backgroundColor": [235, 235, 236] },
    "subviews": [
      { "class": "Label", "outlet": "titleLabel", "tag": 5, "frame": [60, 0, 200, 44],
        "autoresizing": ["flexibleWidth", "flexibleBottomMargin"],
        "properties": { "text": { "key": "waiting" }, "font": { "name": "STHeitiSC-Medium", "size": 20 },
                        "textColor": "#FFFFFF", "textAlignment": "center" } },
      { "class": "Button", "outlet": "editBtn", "frame": [250, 7, 60, 30],
        "properties": { "title": "编辑", "titleHighlighted": "完成", "titleColor": [5, 55, 34] },
        "actions": [ { "event": "touchUpInside", "action": "editCallList" } ] },
      { "class": "PlateView", "outlet": "plate", "frame": [0, 255, 320, 225],
        "subviews": [
          { "class": "Label", "outlet": "numberLab", "frame": [10, 10, 300, 40] },
          { "class": "Button", "tag": 101, "frame": [0, 60, 100, 50],
            "actions": [ { "event": "touchUpInside", "action": "clickedKey" } ] } ] } ] } })";

} // namespace

TEST(LayoutLoader, LoadsViewsIntoOutletsAndBindsActions)
{
    UiHarness h;
    QTemporaryDir dir;
    // QFile creates no missing directories, so this must come before the open below. The file
    // inside is named after the controller's class.
    QDir(dir.path()).mkpath("layouts");
    QFile f(dir.path() + "/layouts/SampleViewController.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kGood);
    f.close();
    // The label's text is given as the key "waiting", and the expected 请稍候... comes from this
    // table, so it has to lie under the same root as the layout.
    QFile::copy(QString(PAVO_RESOURCE_DIR) + "/Localizable.plist", dir.path() + "/Localizable.plist");
    Resources::setRootPath(dir.path());

    auto vc = std::make_shared<SampleViewController>();
    // Making the controller the root loads its view and so reads the layout. The temporary root
    // must be set before this call and can be put back right after it.
    h.window().setRootViewController(vc);
    Resources::setRootPath(QString());
    ASSERT_TRUE(vc->layoutError().isEmpty()) << vc->layoutError().toStdString();
    EXPECT_TRUE(vc->loaded);
    ASSERT_NE(vc->titleLabel, nullptr);
    EXPECT_EQ(vc->titleLabel->text(), QStringLiteral("请稍候..."));
    EXPECT_EQ(vc->titleLabel->tag(), 5);
    EXPECT_EQ(vc->titleLabel->frame(), QRectF(60, 0, 200, 44));
    EXPECT_EQ(vc->titleLabel->autoresizingMask(), FlexibleWidth | FlexibleBottomMargin);
    EXPECT_EQ(vc->titleLabel->textColor(), QColor(Qt::white));
    EXPECT_EQ(vc->editBtn->titleForState(StateHighlighted), QStringLiteral("完成"));
    EXPECT_EQ(vc->editBtn->titleColorForState(StateNormal), QColor(5, 55, 34));
    ASSERT_NE(vc->plate, nullptr);
    ASSERT_NE(vc->plate->numberLab, nullptr);
    EXPECT_EQ(viewOf(vc->plate->numberLab)->superview(), vc->plate);

    h.tap(vc->editBtn);
    EXPECT_EQ(vc->edits, 1);
    // This button has no outlet, so its tag is the way to reach it. The tap must raise keys to 1
    // and leave edits at 1.
    h.tap(vc->plate->viewWithTag(101));
    EXPECT_EQ(vc->plate->keys, 1);
    EXPECT_EQ(vc->edits, 1);
}

TEST(LayoutLoader, BadFilesAreRefusedNamingTheFileAndTheView)
{
    UiHarness h;
    struct Case {
        const char* what;
        QByteArray json;
        QString expected;
    };
    const QByteArray good(kGood);
    // Edits a fresh copy, so good stays whole and each case carries its own fault alone.
    auto swap = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    const Case cases[] = {
        {"not JSON", "{ \"view\": ", "Bad.json: not valid JSON"},
        {"unknown class", swap("\"class\": \"Label\", \"outlet\": \"titleLabel\"", "\"class\": \"Lable\", \"outlet\": \"titleLabel\""),
         "Bad.json: view 'titleLabel (Lable)': unknown class 'Lable'"},
        {"unknown property", swap("\"textAlignment\"", "\"textAlign\""),
         "Bad.json: view 'titleLabel (Label)': property 'textAlign': unknown property"},
        {"bad colour", swap("\"#FFFFFF\"", "\"#FFFFF\""), "Bad.json: view 'titleLabel (Label)': property 'textColor': unknown colour"},
        {"bad frame", swap("[60, 0, 200, 44]", "[60, 0, 200]"), "Bad.json: view 'titleLabel (Label)': frame wants [x, y, width, height]"},
        {"undeclared outlet", swap("\"outlet\": \"editBtn\"", "\"outlet\": \"editButton\""),
         "Bad.json: view 'editButton (Button)': outlet 'editButton' is not declared by SampleViewController"},
        {"unknown action", swap("\"editCallList\"", "\"editList\""),
         "Bad.json: view 'editBtn (Button)': action 'editList' is not declared by SampleViewController"},
        {"outlet of the wrong class", swap("{ \"class\": \"Label\", \"outlet\": \"numberLab\"", "{ \"class\": \"ImageView\", \"outlet\": \"numberLab\""),
         "Bad.json: view 'numberLab': outlet 'numberLab' of PlateView does not take"},
        {"missing outlet", swap("\"outlet\": \"titleLabel\", ", ""), "Bad.json: outlet 'titleLabel' of SampleViewController is not in the layout"},
        {"event a label lacks",
         swap("\"textAlignment\": \"center\" }", "\"textAlignment\": \"center\" }, \"actions\": [ { \"event\": \"touchUpInside\", \"action\": \"editCallList\" } ]"),
         "Bad.json: view 'titleLabel (Label)': has no event 'touchUpInside'"},
        {"wrong owner", swap("\"class\": \"SampleViewController\"", "\"class\": \"DialViewController\""),
         "Bad.json: the layout is for DialViewController, not SampleViewController"},
    };
    for (const Case& c : cases) {
        // A new owner for each case, so a pointer found set below can only come from this load.
        SampleViewController owner;
        const LayoutLoader::Result r = LayoutLoader::loadJson(c.json, "Bad.json", &owner);
        EXPECT_FALSE(r.ok()) << c.what;
        // Just the start is compared. Some expected texts, such as "does not take", stop before
        // the message may have ended.
        EXPECT_TRUE(r.error.startsWith(c.expected)) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.view, nullptr) << c.what;
        // Nothing is bound from a refused file.
        EXPECT_EQ(owner.titleLabel, nullptr) << c.what;
        // In the unknown action case titleLabel comes before the fault and is correct, yet it must
        // still be null: binding waits until the whole layout has been accepted.
        EXPECT_EQ(owner.editBtn, nullptr) << c.what;
    }
}

TEST(LayoutLoader, ScreenWithABadLayoutGetsAnEmptyViewAndTheError)
{
    UiHarness h;
    auto vc = std::make_shared<SampleViewController>();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("layouts");
    QFile f(dir.path() + "/layouts/SampleViewController.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"view\": {\"class\": \"Nope\"}}");
    f.close();
    Resources::setRootPath(dir.path());
    // No window is needed here; asking for the view is enough to load the layout. A refusal still
    // yields a view, and the reason is kept in layoutError().
    QWidget* v = vc->view();
    Resources::setRootPath(QString());
    EXPECT_NE(v, nullptr);
    // The root view has no outlet to be named by, so the message calls it 'view', with the class
    // in brackets as in 'titleLabel (Label)'.
    EXPECT_EQ(vc->layoutError(), QStringLiteral("SampleViewController.json: view 'view (Nope)': unknown class 'Nope'"));
}

TEST(LayoutLoader, SeveralTopLevelObjects)
{
    // With no owner there is nothing to bind to, and neither object names an outlet or action.
    const LayoutLoader::Result r = LayoutLoader::loadJson(
        R"({"objects": [ {"class": "View", "frame": [0,0,10,10]}, {"class": "Label", "tag": 99, "frame": [0,0,10,10]} ]})",
        "Objects.json", nullptr);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.objects.size(), 2);
    // Tag 99 belongs to the second object, so with several top-level objects view is the Label
    // here and not the first entry.
    EXPECT_EQ(viewOf(r.view)->tag(), 99);
    // No window or superview has taken these objects, so the test deletes them itself.
    qDeleteAll(r.objects);
}
