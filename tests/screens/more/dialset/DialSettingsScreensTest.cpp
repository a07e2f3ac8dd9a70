// The dial settings through the window, from the dial plate's assistant key: the rows by
// the account, the key sound, the caller-number display's switch, the dial mode (its marks,
// its choices, and the next call through the call starter taking the new mode) and the
// default area code with its input check.
#include "screens/more/MoreScreensTestSupport.h"

#include "app/dialogs/CustomPointView.h"
#include "core/AccountRecord.h"
#include "core/SettingKeys.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "screens/calling/call/CallViewController.h"
#include "screens/calling/call/CallWrapper.h"
#include "screens/calling/dialtab/DialPlateView.h"
#include "screens/calling/dialtab/DialViewController.h"
#include "screens/common/AssistantCell.h"
#include "screens/more/dialmode/DialModeTypeViewController.h"
#include "screens/more/dialset/DialSetViewController.h"
#include "screens/more/display/DisplayNumberViewController.h"
#include "screens/more/display/DisplayPhoneViewController.h"
#include "screens/more/zone/DefaultZoneFlow.h"
#include "screens/more/zone/DefaultZoneViewController.h"
#include "support/ViewsOf.h"
#include "ui/Button.h"
#include "ui/TextMetrics.h"

using namespace more_test;
using Row = DialSetFlow::Row;

// Fixture for the pages behind the dial plate's assistant key. Its helpers go the way a user does,
// by taps on the plate and on rows, and then look at the page on top, so a page of another type
// shows up as null. Tests check the returned pointer before they use it.
class DialSettingsScreens : public MoreScreenTest {
protected:
    DialSetViewController* openFromThePlate()
    {
        auto* dial = dynamic_cast<DialViewController*>(app->tabScreen(0).get());
        // An EXPECT instead of an ASSERT, because a fatal assertion returns nothing and cannot
        // stand in a function with a return value. The plain check below repeats the condition to
        // leave early.
        EXPECT_TRUE(dial && dial->myDialPlateView());
        if (!dial || !dial->myDialPlateView())
            return nullptr;
        s.h.tap(dial->myDialPlateView()->keyWithCode(DialPlateView::kAssistantKey));
        s.h.finishAnimations();
        return top<DialSetViewController>();
    }
    void tapRow(DialSetViewController* page, Row row)
    {
        AssistantCell* cell = page->cellOf(row);
        // A failed assertion leaves this helper only, and the calling test runs on. Callers
        // therefore check which page is on top afterwards.
        ASSERT_TRUE(cell);
        // Beside the title, where nothing of the row takes the tap.
        s.h.tap(cell, QPointF(200, AssistantCell::kRowHeight / 2));
        s.h.finishAnimations();
    }
    // The dial settings from the plate, and the page their row opens (null when either fails,
    // the failure reported).
    template <class Page>
    Page* openRow(Row row)
    {
        // Two pages end up above the tab, the settings and the page the row opens, so getting back
        // to the plate takes two steps back.
        DialSetViewController* settingsPage = openFromThePlate();
        EXPECT_TRUE(settingsPage);
        if (!settingsPage)
            return nullptr;
        tapRow(settingsPage, row);
        auto* page = top<Page>();
        EXPECT_TRUE(page) << "the row opens its page";
        return page;
    }
    // Where the area code of the signed-in account is stored.
    static QString zoneKey()
    {
        // The key is built from the account signed in at the moment of the call, so it has to be
        // asked for again after a change of account.
        return PublicFunction::userKey(settings::accountId.value(),
                                       QString::fromLatin1(DefaultZoneFlow::kUserDefaultZone));
    }
};

TEST_F(DialSettingsScreens, TheAssistantKeyOpensThemAndANonChineseAccountSeesOnlyTheKeySound)
{
    // The one condition of the DisplayPhone row still to be met. The full list expected below also
    // relies on the fixture's account being a Chinese one with a mobile.
    settings::showHiddenFunction.setValue(true);
    DialSetViewController* page = openFromThePlate();
    ASSERT_TRUE(page) << "the dial plate's assistant key opens the dial settings";
    EXPECT_EQ(page->rows(), (QList<Row>{Row::DisplayPhone, Row::CallType, Row::DefaultZone, Row::KeySound}));
    EXPECT_EQ(page->cellOf(Row::CallType)->defaultValueLabel()->text(), QStringLiteral("当前：回拨"));
    back();

    // Changed between two visits: the settings were left above and are opened again below, so the
    // second list comes from the new value.
    settings::isChinaAccount.setValue(false);
    page = openFromThePlate();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows(), QList<Row>{Row::KeySound});
    AssistantCell* sound = page->cellOf(Row::KeySound);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->describeLabel()->text(), QStringLiteral("按键音"));
    // The key sound row speaks through its switch, so its value text is hidden.
    EXPECT_TRUE(sound->defaultValueLabel()->isHidden());
}

TEST_F(DialSettingsScreens, TheKeySoundStartsOffTurningItOffStoresZeroWithoutAnEvent)
{
    DialSetViewController* page = openFromThePlate();
    ASSERT_TRUE(page);
    ui::Switch* sound = page->cellOf(Row::KeySound)->valueSwitch();
    EXPECT_FALSE(sound->isOn());
    s.h.tap(sound);
    EXPECT_TRUE(sound->isOn());
    EXPECT_EQ(settings::dialSoundFlag.value(), QVariant(QStringLiteral("1")));
    EXPECT_EQ(analytics->count("DialAssistant_click_keySound"), 1);
    s.h.tap(sound);
    EXPECT_FALSE(sound->isOn());
    EXPECT_EQ(settings::dialSoundFlag.value(), QVariant(QStringLiteral("0")));
    // Still 1 after two taps: turning the sound on is counted, turning it off is not.
    EXPECT_EQ(analytics->count("DialAssistant_click_keySound"), 1);
}

TEST_F(DialSettingsScreens, TheDisplaySwitchOpensTheSwitchPageAndChangesNothing)
{
    settings::showHiddenFunction.setValue(true);
    PublicFunction::setLocalDataString("1", AccountRecord::kOpenPhoneDisplayType);
    // The reply's status 2 is the state that stored "1" stands for. The switch page's own query
    // therefore leaves the stored type at "1", and the check below can tell whether the tap itself
    // changed anything.
    api.server().setReply("user/show_num", R"({"result":0,"reason":"ok","status":2,"flag":0,"renewal_time":"2026-01-01"})");
    DialSetViewController* page = openFromThePlate();
    ASSERT_TRUE(page);
    ui::Switch* display = page->cellOf(Row::DisplayPhone)->valueSwitch();
    EXPECT_FALSE(display->isOn()) << "stored \"1\": off";
    s.h.tap(display);
    s.h.finishAnimations();
    EXPECT_TRUE(top<DisplayPhoneViewController>());
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), "1");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("user/show_num") == 1; }));
    back();
    // The cell is looked up again instead of reusing the earlier switch pointer, since drawing the
    // rows again may replace it.
    EXPECT_FALSE(page->cellOf(Row::DisplayPhone)->valueSwitch()->isOn()) << "drawn again from the stored state";
}

TEST_F(DialSettingsScreens, TheDisplayRowSaysWhatTheCallerNumberPageSays)
{
    // A new account has nothing stored: both pages say the number is not shown.
    settings::showHiddenFunction.setValue(true);
    // A refusal, so that the stored type of each case decides what both pages show, before and
    // after the answer.
    api.server().setReply("user/show_num", R"({"result":5,"reason":"系统繁忙"})");
    const QString mobile = settings::mobile.value();
    // The mobile does two jobs here: without it the DisplayPhone row is missing, and it is the
    // text expected when the number is shown.
    ASSERT_FALSE(mobile.isEmpty());
    const struct {
        const char* stored;  // null: nothing stored
        bool shown;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", false}, {"2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
        PublicFunction::setLocalDataString(c.stored ? QString::fromUtf8(c.stored) : QString(), AccountRecord::kOpenPhoneDisplayType);
        // The line above has written an empty value even for this case. Removing the key makes it
        // a missing entry, which is a different case from the stored "" that follows.
        if (!c.stored)
            SettingsStore::standard().remove(QString::fromLatin1(AccountRecord::kOpenPhoneDisplayType));
        DialSetViewController* page = openFromThePlate();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->cellOf(Row::DisplayPhone)->valueSwitch()->isOn(), c.shown) << "the dial settings";
        back();
        auto summary = std::make_shared<DisplayNumberViewController>();
        nav()->pushViewController(summary, true);
        s.h.finishAnimations();
        EXPECT_EQ(summary->phoneShowLab()->text(), c.shown ? mobile : QStringLiteral("随机号码")) << "the caller-number page";
        // Its query is refused: the refusal shows and changes nothing.
        ASSERT_TRUE(pumpUntil([&] { return !summary->isWaiting(); }));
        EXPECT_EQ(boxText(nav()->view()), QStringLiteral("系统繁忙"));
        // Lets the refusal's notice run out before the label is read a second time, and before the
        // next case looks for its own notice.
        s.h.advance(1500);
        EXPECT_EQ(summary->phoneShowLab()->text(), c.shown ? mobile : QStringLiteral("随机号码"));
        back();
    }
}

TEST_F(DialSettingsScreens, TheDialModeMarksTheStoredModeAndTheNextCallUsesAChoice)
{
    auto* modes = openRow<DialModeTypeViewController>(Row::CallType);
    ASSERT_TRUE(modes);
    // The event belongs to the tap on the settings row and is counted before any mode is chosen.
    EXPECT_EQ(analytics->count("DialAssistant_click_callTypeSet"), 1);
    EXPECT_TRUE(modes->isMarked(0)) << "nothing stored: call-back";
    for (int m : {1, 2, 3})
        EXPECT_FALSE(modes->isMarked(m));
    // The first number of the path picks the mode: {0, 0} is call-back, mode 0, and {1, 0} further
    // down is the direct call, mode 1.
    s.h.tap(modes->tableView()->cellForRowAtIndexPath({0, 0}));
    s.h.finishAnimations();
    // Call-back is already in force with nothing stored. Tapping it writes no 0 either: the key
    // stays absent, and no event is logged.
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue(settings::dialModeType.key()).isValid()) << "choosing call-back changes nothing";
    EXPECT_EQ(analytics->count("DialMode_click_callback"), 0);

    // The next call is a call-back.
    auto call = [&] {
        auto node = std::make_shared<CallInfoNode>();
        node->setCalleePhone("13900139000");
        CallWrapper::shareCallWrapper().initiatingCall(node);
        s.h.settle();
        // The day's first direct call shows its tip first: its button goes on to the call.
        for (CustomPointView* tip : pavo::test::viewsOf<CustomPointView>(&s.h.window()))
            if (tip->isVisible())
                s.h.tap(tip->backButton());
        s.h.finishAnimations();
        // Read while the call is still up, before the hang-up below.
        const int type = CallWrapper::shareCallWrapper().myCallInfoNode()->calltype();
        // The call screen can be absent, in which case there is nothing to hang up. Ending the
        // call keeps it from standing in the way of the next one.
        if (auto screen = CallWrapper::shareCallWrapper().callViewController())
            screen->clickHangupBtn();
        s.h.advance(1500);
        return type;
    };
    // One network for both calls, so the change from type 0 to type 1 below comes from the stored
    // mode alone.
    api.device().network_ = NetworkKind::LocalWifi;
    EXPECT_EQ(call(), 0);

    // Written behind the open page's back. The page is then left and opened anew, so the mark it
    // shows must have been read from the setting.
    settings::dialModeType.setValue(3);
    back();
    DialSetViewController* page = top<DialSetViewController>();
    ASSERT_TRUE(page);
    tapRow(page, Row::CallType);
    modes = top<DialModeTypeViewController>();
    ASSERT_TRUE(modes);
    EXPECT_TRUE(modes->isMarked(3));
    s.h.tap(modes->tableView()->cellForRowAtIndexPath({1, 0}));
    s.h.finishAnimations();
    EXPECT_EQ(PublicFunction::getLocalIdDataValue(settings::dialModeType.key()), QVariant(1));
    EXPECT_TRUE(modes->isMarked(1));
    // Exactly one of the two may be marked: the old mark has to go when the new one comes.
    EXPECT_FALSE(modes->isMarked(3)) << "the mark moved";
    EXPECT_EQ(analytics->count("DialMode_click_directCall"), 1);
    EXPECT_EQ(call(), 1) << "the next call is direct";
    back();
    // The settings page stayed below the mode page all along, so its pointer still holds. Its row
    // must show the new mode on return without being opened again.
    EXPECT_EQ(page->cellOf(Row::CallType)->defaultValueLabel()->text(), QStringLiteral("当前：直拨"));
}

TEST_F(DialSettingsScreens, TheDialModeTipStandsInItsFrameOnTheNoteUnderTheModes)
{
    // The tip's label at (50, 4), 180 by 41, on the 320 by 48 note; the default text or the
    // operator's fits it whole.
    for (const QString& tip : {QString(), QStringLiteral("智能拨打：Wi-Fi下使用直拨，其他网络使用回拨")}) {
        SCOPED_TRACE(tip.toStdString());
        // An empty tip makes the note fall back to the built-in text, while a non-empty one
        // replaces it. The frame is the same in both cases.
        settings::dialModelTips.setValue(tip);
        auto* modes = openRow<DialModeTypeViewController>(Row::CallType);
        ASSERT_TRUE(modes);
        QWidget* note = modes->tableView()->tableFooterView();
        ASSERT_TRUE(note);
        auto labels = pavo::test::viewsOf<ui::Label>(note);
        // The checks below take the first label, so the note must hold just one.
        ASSERT_EQ(labels.size(), 1);
        ui::Label* text = labels.front();
        EXPECT_EQ(note->size(), QSize(320, 48));
        EXPECT_EQ(text->frame(), QRectF(50, 4, 180, 41));
        EXPECT_EQ(text->text(), tip.isEmpty() ? Resources::localizedString(QStringLiteral("foot_fix_text")) : tip);
        const QRectF t = text->frame();
        // Measures the text as it wraps at the label's own width of 180. More than 41 points of
        // height would lose the last line.
        const QSizeF needs = ui::TextMetrics::shared().size(text->text(), text->font(), QSizeF(t.width(), 0),
                                                            ui::LineBreakMode::WordWrap);
        EXPECT_LE(needs.height(), t.height()) << "the tip is cut";
        back();
        back();
    }
}

TEST_F(DialSettingsScreens, TheAreaCodeStandsClearOfItsFieldsBorder)
{
    auto* zone = openRow<DefaultZoneViewController>(Row::DefaultZone);
    ASSERT_TRUE(zone);
    s.h.tap(zone->zoneTextFiled());
    s.h.key(Qt::Key_A, Qt::ControlModifier);
    s.h.type(QStringLiteral("0755"));
    zone->zoneTextFiled()->resignFirstResponder();  // no caret in the picture
    s.h.finishAnimations();
    const QImage shot = s.h.grab();
    // The field's rectangle in window coordinates, widened to whole pixels, so that it can index
    // the picture of the window directly. This holds as long as the picture has one pixel to a
    // point.
    const QRect field = zone->zoneTextFiled()->convertRect(zone->zoneTextFiled()->bounds(), nullptr).toAlignedRect();
    // The digits' ink (dark) starts some points in from the field's left border.
    int firstInk = -1;
    // Goes column by column from the left and stops at the first one with a dark pixel. Starting
    // one column in and leaving out two rows at the top and bottom keeps the field's border from
    // being taken for ink.
    for (int x = field.left() + 1; x < field.right() && firstInk < 0; ++x)
        for (int y = field.top() + 2; y < field.bottom() - 2; ++y)
            if (qGray(shot.pixel(x, y)) < 110) {
                // The break leaves the inner loop only. The outer one ends because firstInk is no
                // longer negative.
                firstInk = x;
                break;
            }
    // With no ink found firstInk is still -1, and the distance below would mean nothing.
    ASSERT_GE(firstInk, 0) << "no digits drawn";
    // Ink in the fifth column after the left edge passes, in the fourth it fails.
    EXPECT_GE(firstInk - field.left(), 5) << "the digits touch the border";
}

TEST_F(DialSettingsScreens, TheAreaCodeIsStoredAsTypedWithNoCheck)
{
    DialSetViewController* page = openFromThePlate();
    ASSERT_TRUE(page);
    const struct {
        const char* typed;
    } cases[] = {{"755"}, {"01"}, {"07555"}, {"0755"}, {""}};
    // The cases share one account and one settings page, so each begins with the code the case
    // before it stored. The empty one stands last and has "0755" to delete, which makes it a real
    // clearing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        tapRow(page, Row::DefaultZone);
        auto* zone = top<DefaultZoneViewController>();
        ASSERT_TRUE(zone);
        EXPECT_FALSE(zone->isSetCityCode());
        // What the field holds is selected and typed over (or deleted).
        s.h.tap(zone->zoneTextFiled());
        s.h.key(Qt::Key_A, Qt::ControlModifier);
        // Typing an empty text would leave the selected code in place, so the empty case deletes
        // the selection with a key.
        if (QString::fromLatin1(c.typed).isEmpty())
            s.h.key(Qt::Key_Backspace);
        else
            s.h.type(QString::fromLatin1(c.typed));
        s.h.tap(zone->confirmBtn());
        EXPECT_FALSE(topAlert()) << "a message instead of storing";
        EXPECT_EQ(boxText(nav()->view()), QStringLiteral("设置成功"));
        EXPECT_EQ(PublicFunction::getLocalStringDataValue(zoneKey()), QString::fromLatin1(c.typed));
        // The success notice stays its 1.5 s; the page leaves 2 s after the tap.
        s.h.advance(1499);
        EXPECT_EQ(boxText(nav()->view()), QStringLiteral("设置成功"));
        s.h.advance(1);
        EXPECT_NE(boxText(nav()->view()), QStringLiteral("设置成功"));
        s.h.advance(499);
        EXPECT_EQ(top<DefaultZoneViewController>(), zone);
        s.h.advance(1);
        s.h.finishAnimations();
        // The same settings page as at the start, uncovered again and not a new one. From here on
        // the zone pointer must not be used.
        EXPECT_EQ(top<DialSetViewController>(), page) << "back 2 s after the tap";
        EXPECT_EQ(page->cellOf(Row::DefaultZone)->defaultValueLabel()->text(), QString::fromLatin1(c.typed));
    }
}

TEST_F(DialSettingsScreens, TheAreaCodesReturnKeyEndsTheEditingAndStoresNothing)
{
    auto* zone = openRow<DefaultZoneViewController>(Row::DefaultZone);
    ASSERT_TRUE(zone);
    // Noted before any typing and compared at the end, so the test does not depend on what the
    // account had stored.
    const QString before = PublicFunction::getLocalStringDataValue(zoneKey());
    s.h.tap(zone->zoneTextFiled());
    s.h.key(Qt::Key_A, Qt::ControlModifier);
    s.h.type(QStringLiteral("0571"));
    ASSERT_TRUE(zone->zoneTextFiled()->hasFocus());
    s.h.key(Qt::Key_Return);
    s.h.settle();
    // Longer than the 2 s after which a confirmed code closes its page. Had Return acted as the
    // confirm button, the page would be gone by now.
    s.h.advance(2500);
    s.h.finishAnimations();
    EXPECT_FALSE(zone->zoneTextFiled()->hasFocus()) << "the editing ends";
    // The typed code stays in the field although it has not been stored.
    EXPECT_EQ(zone->zoneTextFiled()->text(), QStringLiteral("0571"));
    EXPECT_EQ(PublicFunction::getLocalStringDataValue(zoneKey()), before) << "only the button stores";
    EXPECT_EQ(top<DefaultZoneViewController>(), zone);
}

TEST_F(DialSettingsScreens, LooksValuesStartAfterTheirTitlesAndRowsDoNotOverlap)
{
    settings::showHiddenFunction.setValue(true);
    // Gives the area-code row a value, so that its position is measured below as well. This has to
    // happen before the page opens.
    PublicFunction::setLocalDataString("0755", zoneKey());
    DialSetViewController* page = openFromThePlate();
    ASSERT_TRUE(page);
    s.h.savePng("more-dial-settings");
    // Bottom edge of the row before, starting at the window's top. The rows must come in the order
    // they are drawn; the half point allows for rounding.
    double lastBottom = 0;
    for (Row row : page->rows()) {
        AssistantCell* cell = page->cellOf(row);
        ASSERT_TRUE(cell);
        // Taken in window coordinates, the one system in which rows and their switches can be
        // compared.
        const QRectF r(cell->mapTo(&s.h.window(), QPoint(0, 0)), cell->size());
        EXPECT_NEAR(r.height(), AssistantCell::kRowHeight, 0.5);
        EXPECT_GE(r.top(), lastBottom - 0.5);
        lastBottom = r.bottom();
        ui::Label* title = cell->describeLabel();
        ui::Label* value = cell->defaultValueLabel();
        // A hidden or empty value has no place to check, so such a row is skipped here.
        if (!value->isHidden() && !value->text().isEmpty()) {
            // Where the title's text ends, measured with its font, not where its label ends: the
            // value is expected right behind the words, with the fixed gap between.
            const double titleEnd = title->frame().x() +
                                    ui::TextMetrics::shared().size(title->text(), title->font(), QSizeF(), ui::LineBreakMode::Clip).width();
            EXPECT_NEAR(value->frame().x(), titleEnd + AssistantCell::kValueGap, 1) << int(row);
        }
        if (!cell->valueSwitch()->isHidden()) {
            const QRectF sw(cell->valueSwitch()->mapTo(&s.h.window(), QPoint(0, 0)), cell->valueSwitch()->size());
            EXPECT_LE(sw.right(), 320) << "the switch fits";
            EXPECT_GE(sw.top(), r.top());
            EXPECT_LE(sw.bottom(), r.bottom());
        }
    }
}
