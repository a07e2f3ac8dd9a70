// The settings page's rows by the operator's switches and the account, and the version row:
// numeric comparison, an empty or equal announced version shows the installed one.
#include "screens/more/setup/SetupFlow.h"

#include <gtest/gtest.h>

namespace {

// Puts the switches one level down, under "ios_reward_setting", the nesting the cases below hand
// to SetupFlow::switches.
QVariantMap functionMore(const QVariantMap& setting) { return {{"ios_reward_setting", setting}}; }

} // namespace

TEST(SetupFlow, TheSwitchesAreOnOnlyForTheTextOne)
{
    // The checks join these six with &&, so one switch read from the wrong key is enough to fail.
    const SetupFlow::Switches all = SetupFlow::switches(functionMore({{"ios_outing_display", "1"},
                                                                      {"ios_calltype_setup", "1"},
                                                                      {"ios_app_update", "1"},
                                                                      {"ios_app_about", "1"},
                                                                      {"ios_app_website", "1"},
                                                                      {"ios_app_logout", "1"}}));
    EXPECT_TRUE(all.outingDisplay && all.calltypeSetup && all.appUpdate && all.appAbout && all.appWebsite && all.appLogout);
    // Near misses that must stay off: the number 1 instead of the text, "0", "true", and "1" after
    // a space. Website and logout are left out, so a missing key counts as off too.
    const SetupFlow::Switches odd = SetupFlow::switches(functionMore({{"ios_outing_display", 1},
                                                                      {"ios_calltype_setup", "0"},
                                                                      {"ios_app_update", "true"},
                                                                      {"ios_app_about", " 1"}}));
    EXPECT_FALSE(odd.outingDisplay || odd.calltypeSetup || odd.appUpdate || odd.appAbout || odd.appWebsite || odd.appLogout);
    // With no "ios_reward_setting" at all the answer is still a plain off.
    const SetupFlow::Switches none = SetupFlow::switches({});
    EXPECT_FALSE(none.appLogout);
}

TEST(SetupFlow, RowsFollowTheSwitchesTheCountryAndTheBoundPhone)
{
    SetupFlow::Switches on;
    on.outingDisplay = on.calltypeSetup = on.appUpdate = on.appAbout = on.appWebsite = on.appLogout = true;
    using S = SetupFlow;
    // Each account reads Chinese, bound phone, signed in. The display row needs the first two and
    // its switch, the call type row only the first and its switch. The privacy row has no switch:
    // it stays with all of them off and goes only when signed out. The logout switch is on in the
    // first case, yet adds no row.
    const struct {
        const char* what;
        SetupFlow::Switches on;
        SetupFlow::Account account;
        QList<int> rows;
    } cases[] = {
        {"Chinese, bound, signed in", on, {true, "13800138000", true},
         {S::kDisplayPhoneRow, S::kCallTypeRow, S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
        {"not Chinese", on, {false, "13800138000", true}, {S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
        {"Chinese without a bound phone", on, {true, "", true},
         {S::kCallTypeRow, S::kSecretPwdRow, S::kCheckVersionRow, S::kAboutRow, S::kWebsiteRow}},
        {"every switch off", {}, {true, "13800138000", true}, {S::kSecretPwdRow}},
        {"every switch off, signed out", {}, {true, "13800138000", false}, {}},
    };
    // QList equality covers order as well as content, so a row in the wrong place fails too.
    for (const auto& c : cases)
        EXPECT_EQ(SetupFlow::rows(c.on, c.account), c.rows) << c.what;
}

TEST(SetupFlow, VersionsCompareAsNumbers)
{
    // Parts are compared one by one as numbers: 1.10 beats 1.9 because 10 > 9, though as text it
    // would sort first. A missing part counts as zero, so 1.0 equals 1.0.0 and the installed
    // spelling stays. "beta" is never newer.
    const struct {
        const char* installed;
        const char* announced;
        const char* shown;
        bool newer;
    } cases[] = {
        {"1.0.0", "", "1.0.0", false},
        {"1.0.0", "1.0.0", "1.0.0", false},
        {"1.0", "1.0.0", "1.0", false},
        {"1.9", "1.10", "1.10", true},
        {"1.10", "1.9", "1.10", false},
        {"1.0.0", "1.0.1", "1.0.1", true},
        {"2.0", "10.0", "10.0", true},
        {"1.0.0", "beta", "1.0.0", false},
    };
    for (const auto& c : cases) {
        const SetupFlow::Version v = SetupFlow::version(c.installed, c.announced);
        EXPECT_EQ(v.shown, c.shown) << c.installed << " / " << c.announced;
        EXPECT_EQ(v.isNewer, c.newer) << c.installed << " / " << c.announced;
    }
}
