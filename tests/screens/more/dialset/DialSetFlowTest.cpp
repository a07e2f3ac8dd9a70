// The dial settings: rows by the account and the feature switch, the caller-number display
// switch's position by the stored type, the dial mode's text, and the key sound.
#include "core/SettingKeys.h"
#include "screens/more/MoreTestSupport.h"

#include "platform/Resources.h"
#include "screens/more/dialset/DialSetFlow.h"
#include "screens/more/display/DisplayPhoneFlow.h"

using namespace more_test;
using R = DialSetFlow::Row;

// The DisplayPhone row needs three things at once: the hidden-function setting, a Chinese account
// and a non-empty mobile. The second and third cases each drop one of them and lose that row
// alone. Without the China flag the list shrinks to KeySound even though the other two are set.
TEST(DialSetFlow, ANonChineseAccountSeesOnlyTheKeySound)
{
    MoreWorld w;
    const struct {
        bool hidden, china;
        const char* mobile;
        QList<R> rows;
    } cases[] = {
        {true, true, "13800138000", {R::DisplayPhone, R::CallType, R::DefaultZone, R::KeySound}},
        {false, true, "13800138000", {R::CallType, R::DefaultZone, R::KeySound}},
        {true, true, "", {R::CallType, R::DefaultZone, R::KeySound}},
        {true, false, "13800138000", {R::KeySound}},
    };
    for (const auto& c : cases) {
        settings::showHiddenFunction.setValue(c.hidden);
        settings::isChinaAccount.setValue(c.china);
        settings::mobile.setValue(c.mobile);
        // Comparing whole lists checks the order as well as the content, so a row that moved fails
        // here too.
        EXPECT_EQ(DialSetFlow::rows(), c.rows) << c.hidden << c.china << c.mobile;
    }
    EXPECT_EQ(DialSetFlow::title(R::KeySound), Resources::localizedString("dial_assistant_key_sound"));
}

TEST(DialSetFlow, RowValues)
{
    MoreWorld w;
    // On exactly where the caller-number page says callees see the bound number.
    const struct {
        const char* stored;
        bool on;
    } display[] = {{"", false}, {"2", true}, {"0", false}, {"1", false}, {"9", false}};
    for (const auto& d : display) {
        EXPECT_EQ(DialSetFlow::displaySwitchOn(d.stored), d.on) << d.stored;
        // Ties the switch to the other page's mapping. Stored "2" reads as status 1, which is on;
        // stored "1" reads as status 2, opened but off, so both sides come out false.
        EXPECT_EQ(DialSetFlow::displaySwitchOn(d.stored), DisplayPhoneFlow::statusOfStoredType(d.stored) == 1) << d.stored;
    }
    const auto des = [](const char* name) {
        return Resources::fillTemplate(Resources::localizedString("dial_assistant_call_type_des"),
                                       {Resources::localizedString(name)});
    };
    EXPECT_EQ(DialSetFlow::callTypeText(0), des("dial_assistant_call_type_back"));
    EXPECT_EQ(DialSetFlow::callTypeText(1), des("dial_assistant_call_type_direct"));
    EXPECT_EQ(DialSetFlow::callTypeText(2), des("dial_assistant_call_type_auto"));
    EXPECT_EQ(DialSetFlow::callTypeText(3), des("dial_assistant_call_type_select"));
    // A mode outside 0 to 2 gets the select text: 3 and -5 read the same.
    EXPECT_EQ(DialSetFlow::callTypeText(-5), des("dial_assistant_call_type_select"));
    MoreWorld::signIn("10001");
    EXPECT_EQ(DialSetFlow::zoneText(), "");
    PublicFunction::setLocalDataString("0755", "10001_kUserDefaultZone");
    // A second account's code is stored beside the first. The text must come from the key that
    // begins with the signed-in account, so "010" may not show up.
    PublicFunction::setLocalDataString("010", "10002_kUserDefaultZone");
    EXPECT_EQ(DialSetFlow::zoneText(), "0755");
}

TEST(DialSetFlow, TheKeySoundStartsOffAndTurningItOffStoresZeroWithoutAnEvent)
{
    MoreWorld w;
    EXPECT_FALSE(DialSetFlow::keySoundOn());
    // The toggle returns the state it has just set: true here from off, false at the second call.
    EXPECT_TRUE(DialSetFlow::toggleKeySound());
    EXPECT_EQ(settings::dialSoundFlag.value(), QVariant(QStringLiteral("1")));
    EXPECT_EQ(w.analytics->events(), QStringList{"DialAssistant_click_keySound"});
    // Emptied so that the check below sees what the second toggle logs and nothing from the first.
    w.analytics->clear();
    EXPECT_FALSE(DialSetFlow::toggleKeySound());
    EXPECT_EQ(settings::dialSoundFlag.value(), QVariant(QStringLiteral("0")));
    EXPECT_TRUE(w.analytics->events().isEmpty());
    // The toggle stores the texts "1" and "0", but the setting may also hold a plain number.
    settings::dialSoundFlag.setValue(7);
    EXPECT_TRUE(DialSetFlow::keySoundOn()) << "any number but 0";
}
