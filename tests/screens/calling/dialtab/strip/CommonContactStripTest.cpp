// The common-contact strip over the real contact engine and address book: its parts for 0, 1,
// 2 and 4 common contacts, rebuilt when the list changes; a contact's button calls through the
// dial screen; the add button's chooser, its answers and the progress box.
#include "StripTestSupport.h"

#include "app/navigation/CustomNavigationController.h"
#include "screens/calling/dialtab/DialCommonContactView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ProgressHUD.h"

using namespace dialtest;
using namespace striptest;
using namespace ui;

namespace {

// Height of the strip and of its buttons. The tip is inset by one point above and below, hence y 1
// and kH - 2 in the layout table.
constexpr double kH = 34;

class CommonContactStrip : public StripTest {
protected:
    // The strip where the notice pop-up puts it, on a plain screen.
    DialCommonContactView* makeStrip()
    {
        // The controller is held by the fixture because the strip is handed a bare pointer to it,
        // and the tests ask it later for its presented controller and its box.
        root = std::make_shared<ViewController>();
        h.window().setRootViewController(root);
        h.settle();
        auto* strip = new DialCommonContactView(QRectF(6, 197, 308, kH));
        root->viewProps()->addSubview(strip);
        strip->setModelViewControler(root.get());
        h.settle();
        return strip;
    }
    // Null when no view has the tag or when the view is not a Button, so the same call serves to
    // check that a part is absent.
    static Button* part(DialCommonContactView* strip, int tag) { return dynamic_cast<Button*>(strip->viewWithTag(tag)); }
    static QString tipText(DialCommonContactView* strip)
    {
        // A missing tip, or one without a label, gives an empty text, so a comparison with the
        // expected words fails instead of crashing.
        QWidget* tip = strip->viewWithTag(DialCommonContactView::kTipsTag);
        const auto labels = tip ? viewsOf<Label>(tip) : QList<Label*>{};
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
    std::shared_ptr<ViewController> root;
};

// What one number of common contacts must produce. A null rectangle says that the part must not
// exist, and the test then skips its frame and text.
struct LayoutCase {
    QStringList common;
    int buttons;
    QRectF add;   // null: no add button
    QRectF tip;   // null: no tip
    QString tipText;
};

} // namespace

TEST_F(CommonContactStrip, PartsFollowTheNumberOfCommonContacts)
{
    const QStringList four{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("Anna Smith"),
                           QStringLiteral("Peter Brown")};
    // Places are 107 apart: 94 for a button and 13 of gap. The add button takes the first free
    // place, 107 times the number of contacts, and the tip fills the rest up to 308 (107 + 201, or
    // 214 + 94). With two contacts the add button itself ends at 214 + 94 = 308, so no tip fits.
    const QList<LayoutCase> cases = {
        {{}, 0, QRectF(0, 0, 94, kH), QRectF(107, 1, 201, kH - 2), QStringLiteral("常用联系人，点击即可快速呼叫")},
        {four.mid(0, 1), 1, QRectF(107, 0, 94, kH), QRectF(214, 1, 94, kH - 2), QStringLiteral("点击名称，快速呼叫")},
        {four.mid(0, 2), 2, QRectF(214, 0, 94, kH), QRectF(), QString()},
        {four, 3, QRectF(), QRectF(), QString()},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.common.size());
        CommonContactEngine& engine = contacts().myCommonContactEngine();
        // The engine keeps the marks of the round before, so they are taken off first; otherwise
        // the sizes checked below would add up from case to case.
        for (int id : engine.commonContactList())
            engine.removeCommonContact(id);
        markCommon(c.common);
        DialCommonContactView* strip = makeStrip();
        // The strip's list holds every marked contact, four in the last case, although no more
        // than three get a button.
        ASSERT_EQ(strip->commonList().size(), c.common.size());

        for (int i = 0; i < 3; ++i) {
            auto* b = dynamic_cast<DialCommonButton*>(strip->viewWithTag(DialCommonContactView::kFirstContactTag + i));
            // Checked in both directions: a button must exist for each place below c.buttons and
            // must be missing from there on, so a surplus button fails too.
            ASSERT_EQ(b != nullptr, i < c.buttons) << i;
            if (!b)
                continue;
            EXPECT_EQ(b->frame(), QRectF(107 * i, 0, 94, kH));
            EXPECT_EQ(b->titleForState(StateNormal), contacts().getOneContactByID(strip->commonList().at(i))->getContactFullName());
            ASSERT_TRUE(b->iconView());
            EXPECT_EQ(b->iconView()->frame(), QRectF(16, 10, 9, 14));
            EXPECT_FALSE(b->iconView()->image().isNull());
            EXPECT_EQ(b->titleEdgeInsets().left, 16 + 9 + DialCommonButton::kIconGap);  // clear of the mark
            EXPECT_FALSE(b->backgroundImageForState(StateNormal).isNull());
        }
        Button* add = part(strip, DialCommonContactView::kAddButtonTag);
        ASSERT_EQ(add != nullptr, !c.add.isNull());
        if (add) {
            EXPECT_EQ(add->frame(), c.add);
            EXPECT_EQ(add->titleForState(StateNormal), QStringLiteral("+常用"));
        }
        QWidget* tip = strip->viewWithTag(DialCommonContactView::kTipsTag);
        ASSERT_EQ(tip != nullptr, !c.tip.isNull());
        if (tip) {
            EXPECT_EQ(viewOf(tip)->frame(), c.tip);
            EXPECT_EQ(tipText(strip), c.tipText);
        }
        // With four marked contacts one gets no button, and this checks which. Sets are enough
        // here, because the loop above has already matched each button with its place in the
        // strip's list.
        if (c.common.size() == 4) {
            QSet<QString> shown;
            for (int i = 0; i < 3; ++i)
                shown << part(strip, 100 + i)->titleForState(StateNormal);
            QSet<QString> firstThree;
            for (int id : contacts().commonContactIDList().mid(0, 3))
                firstThree << contacts().getOneContactByID(id)->getContactFullName();
            EXPECT_EQ(shown, firstThree) << "the first three in the engine's order";
        }
        // Both the fixture's and the window's hold on the controller are given up, so that the
        // next round clears the engine's marks without this screen still being shown.
        root.reset();
        h.window().setRootViewController(nullptr);
        h.settle();
    }
}

TEST_F(CommonContactStrip, RebuildsWhenTheCommonListChanges)
{
    DialCommonContactView* strip = makeStrip();
    EXPECT_TRUE(part(strip, DialCommonContactView::kAddButtonTag));
    // The contact is marked after the strip was built, so the button found next can only come from
    // a rebuild, which must be done by the time markCommon() returns.
    markCommon({QStringLiteral("王小明")});
    ASSERT_TRUE(part(strip, 100));
    EXPECT_EQ(part(strip, 100)->titleForState(StateNormal), fullName(QStringLiteral("王小明")));
    EXPECT_EQ(tipText(strip), QStringLiteral("点击名称，快速呼叫"));
    // Exactly one of each part after the rebuild.
    int adds = 0;
    // Counted over all subviews, because viewWithTag() gives a single view and would hide a second
    // add button left over from the earlier layout.
    for (QWidget* w : strip->subviews())
        adds += viewOf(w)->tag() == DialCommonContactView::kAddButtonTag;
    EXPECT_EQ(adds, 1);

    // The contact leaves the address book: the strip follows the engine's reload.
    ASSERT_TRUE(contacts().deleteOneContactByID(idOf(QStringLiteral("王小明"))));
    loadContacts();
    EXPECT_TRUE(strip->commonList().isEmpty());
    EXPECT_FALSE(part(strip, 100));
    EXPECT_EQ(tipText(strip), QStringLiteral("常用联系人，点击即可快速呼叫"));
}

TEST_F(CommonContactStrip, AContactGoneFromTheAddressBookShowsTheCommonTitle)
{
    markCommon({QStringLiteral("王小明")});
    DialCommonContactView* strip = makeStrip();
    const int id = idOf(QStringLiteral("王小明"));
    ASSERT_EQ(strip->commonList(), QList<int>{id});
    // The engine drops the contact; the strip has not yet heard of it (its handler waits for
    // the main thread) when it is laid out again.
    ASSERT_TRUE(contacts().deleteOneContactByID(id));
    // The deletion is waited for before the reload starts, and the reload before the checks.
    // loadContacts() would not do here: after it the strip's list has caught up, as the end of
    // this test shows.
    contacts().waitUntilIdle();
    contacts().loadAllContact();
    contacts().waitUntilIdle();
    // The lookup may give null or a node with another id; either counts as gone.
    ASSERT_FALSE(contacts().getOneContactByID(id) && contacts().getOneContactByID(id)->contactID() == id);
    ASSERT_EQ(strip->commonList(), QList<int>{id});
    // show() lays out from the list the strip already holds, so it meets an id without a contact.
    // The button stays and takes the general title instead of a name.
    strip->show();
    EXPECT_EQ(part(strip, 100)->titleForState(StateNormal), QStringLiteral("常用"));
    loadContacts();
    EXPECT_TRUE(strip->commonList().isEmpty());
}

TEST_F(CommonContactStrip, AContactButtonCallsThroughTheDialScreen)
{
    markCommon({QStringLiteral("张三"), QStringLiteral("李四")});
    DialTabs t(h);
    auto* strip = new DialCommonContactView(QRectF(6, 60, 308, kH));
    // Unlike makeStrip(), nothing hands the strip a controller here; standing in the dial screen's
    // view has to be enough for its calls.
    t.dial->viewProps()->addSubview(strip);
    h.settle();
    // The engine's order of the two contacts is not assumed. If 张三 is at 1, his button has tag 101
    // and the other contact's has 100 + (1 - 1) = 100.
    const int zhang = int(strip->commonList().indexOf(idOf(QStringLiteral("张三"))));
    ASSERT_GE(zhang, 0);

    h.tap(part(strip, 100 + zhang));
    h.finishAnimations();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().calleePhone, QStringLiteral("13812345678"));
    EXPECT_EQ(calls.first().calleeRecordID, idOf(QStringLiteral("张三")));

    // A contact with three numbers: the dial screen offers them.
    h.tap(part(strip, 100 + (1 - zhang)));
    h.finishAnimations();
    // Still the one call from before: the second tap places none until a number is picked from the
    // sheet.
    EXPECT_EQ(calls.size(), 1);
    EXPECT_EQ(viewsOf<ActionSheet>(&h.window()).size(), 1);
}

TEST_F(CommonContactStrip, TheChosenContactBecomesCommonBehindAProgressBox)
{
    // Starts at -1 so that a chooser that was not asked for cannot pass for one of type 4.
    int listType = -1;
    callingLinks::ChooserAnswer answer;
    // Held weakly, so that the test does not itself keep the chooser alive.
    std::weak_ptr<ViewController> chooser;
    ScreenCatalogue::offer(callingLinks::contactChooser, [&](int type, callingLinks::ChooserAnswer a) {
        listType = type;
        answer = std::move(a);
        auto vc = std::make_shared<ViewController>();
        chooser = vc;
        return vc;
    });
    DialCommonContactView* strip = makeStrip();
    h.tap(part(strip, DialCommonContactView::kAddButtonTag));
    h.finishAnimations();
    EXPECT_EQ(listType, 4);
    // This reference keeps the navigation controller to the end of the test, so whether the strip
    // has let go is asked of the strip itself further down.
    auto nav = std::dynamic_pointer_cast<CustomNavigationController>(strip->showContactNav());
    ASSERT_TRUE(nav);
    EXPECT_EQ(root->presentedViewController(), nav.get());
    EXPECT_EQ(nav->topViewController(), chooser.lock().get());
    EXPECT_FALSE(nav->canDragBack());
    EXPECT_EQ(nav->navigationBar()->barTintColor(), rgb(48, 119, 205));
    EXPECT_EQ(nav->navigationBar()->tintColor(), rgb(245, 245, 245));

    // The answer passes the chooser, the chosen contacts and a flag that is false for a choice;
    // the next test passes true for going back.
    answer(chooser.lock().get(), {contacts().getOneContactByID(idOf(QStringLiteral("Anna Smith")))}, false);
    h.settle();
    // The box is looked up on the strip's own screen, not on the chooser. It, the new button and
    // the list must be there after settling alone, before the animations are run to their end.
    ProgressHUD* hud = ProgressHUD::HUDForView(root->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), HUDMode::Success);
    EXPECT_EQ(hud->labelText(), QStringLiteral("已添加为常用联系人"));
    EXPECT_FALSE(strip->isAddingCommon());
    EXPECT_EQ(strip->commonList(), QList<int>{idOf(QStringLiteral("Anna Smith"))});
    EXPECT_EQ(part(strip, 100)->titleForState(StateNormal), fullName(QStringLiteral("Anna Smith")));
    EXPECT_FALSE(strip->showContactNav());
    h.finishAnimations();
    EXPECT_FALSE(root->presentedViewController());
    // The first 1100 ms pass the second for which the box stays; the remaining steps leave time
    // for its hiding to finish before it must be gone.
    h.advance(1100);
    h.finishAnimations();
    h.advance(500);
    EXPECT_FALSE(ProgressHUD::HUDForView(root->view())) << "the box goes after a second";
}

TEST_F(CommonContactStrip, ARefusedChoiceOrGoingBackChangesNothing)
{
    callingLinks::ChooserAnswer answer;
    ScreenCatalogue::offer(callingLinks::contactChooser, [&](int, callingLinks::ChooserAnswer a) {
        answer = std::move(a);
        return std::make_shared<ViewController>();
    });
    markCommon({QStringLiteral("张三")});
    DialCommonContactView* strip = makeStrip();
    const QList<int> before = strip->commonList();
    // Kept for its address alone: a rebuilt button could carry the same title, so the pointer is
    // what tells an untouched strip from a rebuilt one.
    QWidget* oldButton = part(strip, 100);

    // A contact the store refuses (no record id).
    h.tap(part(strip, DialCommonContactView::kAddButtonTag));
    h.finishAnimations();
    ASSERT_TRUE(answer);
    answer(nullptr, {std::make_shared<ContactNode>()}, false);
    h.finishAnimations();
    EXPECT_FALSE(ProgressHUD::HUDForView(root->view()));
    EXPECT_FALSE(strip->isAddingCommon());
    EXPECT_EQ(strip->commonList(), before);
    EXPECT_EQ(part(strip, 100), oldButton) << "the strip was not rebuilt";
    EXPECT_FALSE(root->presentedViewController());

    // Back without a choice.
    answer = nullptr;
    h.tap(part(strip, DialCommonContactView::kAddButtonTag));
    h.finishAnimations();
    // The answer was emptied before this tap, so a filled one proves that the chooser was asked
    // for again and that the refused choice did not block the add button.
    ASSERT_TRUE(answer);
    // Checked before answering, so that the missing controller afterwards means it was closed and
    // not that it had never opened.
    EXPECT_TRUE(root->presentedViewController());
    answer(nullptr, {}, true);
    h.finishAnimations();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(strip->commonList(), before);
}

TEST_F(CommonContactStrip, AnOpenChooserClosesWhenTheStripLeaves)
{
    ScreenCatalogue::offer(callingLinks::contactChooser, [&](int, callingLinks::ChooserAnswer) {
        return std::make_shared<ViewController>();
    });
    DialCommonContactView* strip = makeStrip();
    h.tap(part(strip, DialCommonContactView::kAddButtonTag));
    h.finishAnimations();
    ASSERT_TRUE(root->presentedViewController());
    strip->removeFromSuperview();
    // Settled without finishAnimations(), so a chooser still sliding out would be found by the
    // next check.
    h.settle();
    EXPECT_FALSE(root->presentedViewController()) << "closed at once, without a slide";
    EXPECT_FALSE(strip->showContactNav());
    // Once out of its superview the strip has no parent to delete it, so the test does, after the
    // last question to it.
    delete strip;
}
