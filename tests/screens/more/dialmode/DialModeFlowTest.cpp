// The dial mode: the rows with their rates, the stored mode (call-back when none), a choice
// that stores a number and logs its event, and a repeat that does neither.
#include "core/SettingKeys.h"
#include "screens/more/MoreTestSupport.h"

#include "platform/Resources.h"
#include "screens/more/dialmode/DialModeFlow.h"

using namespace more_test;

// Exercises DialModeFlow's static functions without a screen, each test on a fresh settings store
// from its own MoreWorld. One test compares rows and footer before and after values are stored;
// the other takes storedMode() and choose() through an empty store, changes and refused choices,
// using the recorded analytics to tell whether a choice counted.
TEST(DialModeFlow, RowsCarryTheServerRatesOrOneKAndFourK)
{
    MoreWorld w;
    QList<DialModeFlow::Row> rows = DialModeFlow::rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, Resources::localizedString("dial_back"));
    EXPECT_EQ(rows[0].subtitle, Resources::fillTemplate(Resources::localizedString("dial_back_tip"), {"1K"}));
    EXPECT_EQ(rows[1].subtitle, Resources::fillTemplate(Resources::localizedString("direct_dial_tip"), {"4K"}));
    EXPECT_EQ(rows[3].title, Resources::localizedString("change_self"));
    EXPECT_EQ(DialModeFlow::footerText(), Resources::localizedString("foot_fix_text"));

    PublicFunction::setLocalDataString("2K", "kDialModelCallBackRate");
    PublicFunction::setLocalDataString("8K", "kDialModelDirectRate");
    settings::dialModelTips.setValue(QStringLiteral("按网络选择"));
    // The rows hold finished text, so they are fetched again to pick up the rates just stored.
    rows = DialModeFlow::rows();
    EXPECT_TRUE(rows[0].subtitle.contains("2K"));
    EXPECT_TRUE(rows[1].subtitle.contains("8K"));
    EXPECT_EQ(DialModeFlow::footerText(), QStringLiteral("按网络选择"));
}

TEST(DialModeFlow, AChoiceStoresANumberAndLogsItsEventARepeatDoesNothing)
{
    MoreWorld w;
    EXPECT_EQ(DialModeFlow::storedMode(), DialModeFlow::CallBack) << "nothing stored";
    // With nothing stored, call-back already counts as the current mode, so choosing it is a
    // repeat and must not write the default into the settings.
    EXPECT_FALSE(DialModeFlow::choose(DialModeFlow::CallBack));
    EXPECT_TRUE(w.analytics->events().isEmpty());
    EXPECT_FALSE(PublicFunction::getLocalIdDataValue(settings::dialModeType.key()).isValid()) << "nothing written";

    settings::dialModeType.setValue(3);
    EXPECT_EQ(DialModeFlow::storedMode(), DialModeFlow::Ask);
    EXPECT_TRUE(DialModeFlow::choose(DialModeFlow::Direct));
    const QVariant stored = PublicFunction::getLocalIdDataValue(settings::dialModeType.key());
    // toInt() would also turn the text "1" into 1, so the type is checked separately.
    EXPECT_EQ(stored.typeId(), QMetaType::Int) << "a number, not a text";
    EXPECT_EQ(stored.toInt(), 1);
    EXPECT_EQ(w.analytics->events(), QStringList{"DialMode_click_directCall"});

    const struct {
        int mode;
        const char* event;
    } events[] = {{0, "DialMode_click_callback"}, {2, "DialMode_click_smart"}, {3, "DialMode_click_manual"}};
    // Mode 1 is stored on entry and each mode differs from the one before it; a repeat would
    // return false and log nothing.
    for (const auto& e : events) {
        w.analytics->clear();
        EXPECT_TRUE(DialModeFlow::choose(e.mode));
        EXPECT_EQ(w.analytics->events(), QStringList{e.event});
    }
    // Valid modes run from 0 to 3. Both neighbours are refused, and the loop's last choice, 3,
    // stays stored.
    EXPECT_FALSE(DialModeFlow::choose(4));
    EXPECT_FALSE(DialModeFlow::choose(-1));
    EXPECT_EQ(DialModeFlow::storedMode(), 3);
}
