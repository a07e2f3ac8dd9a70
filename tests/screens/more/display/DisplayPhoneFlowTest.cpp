// The caller-number display's rules: request data, the stored type and the state read back,
// reply texts, the switch page's table, the first-time confirmation and the renewal reminder.
#include "core/AccountRecord.h"
#include "screens/more/MoreTestSupport.h"

#include "platform/Resources.h"
#include "screens/more/display/DisplayPhoneFlow.h"

using namespace more_test;
using Op = DisplayPhoneFlow::Operation;

// Each operation goes with two fixed texts: the data sent to the server and the resource key of
// the message shown while it runs.
TEST(DisplayPhoneFlow, FiveOperationsWithTheirWordsAndProgressTexts)
{
    const struct {
        Op op;
        const char* data;
        const char* progress;
    } cases[] = {
        {Op::Search, "operate=search", "check_state"},
        {Op::Open, "operate=open", "open_state"},
        {Op::Cancel, "operate=cancel", "auto_canner_state"},
        {Op::Stop, "operate=stop", "stop_state"},
        {Op::Recover, "operate=recover", "auto_open_state"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayPhoneFlow::requestData(c.op), c.data);
        // Both sides are plain character pointers, so this has to compare the texts. An ordinary
        // equality check would compare addresses.
        EXPECT_STREQ(DisplayPhoneFlow::progressKey(c.op), c.progress);
    }
}

// The stored numbers are crossed against the server's: status 1, on, is stored as "2", and status
// 2, opened but off, as "1". Code that touches the stored type must go through this mapping and
// not copy the status.
TEST(DisplayPhoneFlow, TheStoredTypeAndTheStateItStandsFor)
{
    MoreWorld w;
    const struct {
        int status;
        const char* stored;
        int readBack;
    } cases[] = {{0, "0", 0}, {1, "2", 1}, {2, "1", 2}, {7, "0", 0}, {-1, "0", 0}};
    // The last two cases send statuses the mapping does not know, 7 and -1. Both are stored as "0"
    // and read back as never opened.
    for (const auto& c : cases) {
        DisplayPhoneFlow::remember({c.status, 0, {}});
        EXPECT_EQ(PublicFunction::getLocalStringDataValue(AccountRecord::kOpenPhoneDisplayType), c.stored) << c.status;
        EXPECT_EQ(DisplayPhoneFlow::storedStatus(), c.readBack) << c.status;
    }
    // The same holds when reading: an empty, unknown or non-numeric stored type counts as status
    // 0.
    for (const char* other : {"", "3", "x"})
        EXPECT_EQ(DisplayPhoneFlow::statusOfStoredType(other), 0) << other;
    // Set by hand first, so that the two calls below show which status clears it: 2 leaves the
    // flag alone, 1 resets it.
    PublicFunction::setLocalDataBoolen(true, "kShowRenewStateFlag");
    DisplayPhoneFlow::remember({2, 0, {}});
    EXPECT_TRUE(PublicFunction::getLocalDataBoolen("kShowRenewStateFlag"));
    DisplayPhoneFlow::remember({1, 2, {}});
    EXPECT_FALSE(PublicFunction::getLocalDataBoolen("kShowRenewStateFlag")) << "re-armed while the service is on";
}

TEST(DisplayPhoneFlow, RepliesReadNumbersOrTextsAndTheirReasonsSpeakOfIncomingCalls)
{
    // The status comes as a text and the flag as a number, and both must end up as integers. The
    // empty reply below gives zeros and an empty date.
    EXPECT_EQ(DisplayPhoneFlow::stateFromReply({{"status", "1"}, {"flag", 2}, {"renewal_time", "2026-04-01"}}),
              (DisplayPhoneFlow::State{1, 2, "2026-04-01"}));
    EXPECT_EQ(DisplayPhoneFlow::stateFromReply({}), (DisplayPhoneFlow::State{0, 0, ""}));
    EXPECT_EQ(DisplayPhoneFlow::successText(QStringLiteral("去电显号开通成功")), QStringLiteral("来电显号开通成功"));
    // The word is replaced wherever it stands: this reason has it twice, the second time at the
    // very end.
    EXPECT_EQ(DisplayPhoneFlow::refusalText(QStringLiteral("余额不足，无法开通去电显号，去电")),
              QStringLiteral("余额不足，无法开通来电显号，来电"));
}

TEST(DisplayPhoneFlow, TheTableHasOneSectionUntilTheServiceWasOpened)
{
    // A renewal flag and a date are given on purpose. Status 0 still leaves the service row as the
    // only one.
    QList<DisplayPhoneFlow::Section> s = DisplayPhoneFlow::sections({0, 2, "2026-04-01"});
    ASSERT_EQ(s.size(), 1);
    ASSERT_EQ(s[0].rows.size(), 1);
    EXPECT_EQ(s[0].rows[0].kind, DisplayPhoneFlow::Row::Kind::Service);
    EXPECT_FALSE(s[0].rows[0].on);

    // The two switches follow different numbers. The service is on for status 1 alone, and the
    // renewal for flag 2 alone, so {2, 2} has the service off with the renewal on. Flags 0 and 1
    // both count as no renewal, and the footer goes with the flag.
    const struct {
        int status, flag;
        bool serviceOn, renewalOn;
        const char* footer;
    } cases[] = {
        {1, 2, true, true, "auto_renew_open"},
        {1, 0, true, false, "auto_renew_close"},
        {2, 2, false, true, "auto_renew_open"},
        {2, 1, false, false, "auto_renew_close"},
    };
    for (const auto& c : cases) {
        s = DisplayPhoneFlow::sections({c.status, c.flag, "2026-04-01"});
        ASSERT_EQ(s.size(), 3);
        EXPECT_EQ(s[0].rows[0].on, c.serviceOn);
        EXPECT_EQ(s[1].rows[0].kind, DisplayPhoneFlow::Row::Kind::Renewal);
        EXPECT_EQ(s[1].rows[0].on, c.renewalOn);
        EXPECT_EQ(s[1].footer, Resources::localizedString(c.footer));
        EXPECT_EQ(s[2].rows[0].kind, DisplayPhoneFlow::Row::Kind::ValidTime);
        EXPECT_EQ(s[2].rows[0].validTime, "2026-04-01");
    }
}

TEST(DisplayPhoneFlow, TurningTheServiceOnAsksFirstOnlyWhenItWasNeverOpened)
{
    // Turning on sends the same operation from status 0 and from status 2; only the question
    // beforehand differs. Turning off stops the service without asking.
    EXPECT_TRUE(DisplayPhoneFlow::serviceSwitchMoved(true, 0).confirmFirst);
    EXPECT_EQ(DisplayPhoneFlow::serviceSwitchMoved(true, 0).op, Op::Open);
    EXPECT_FALSE(DisplayPhoneFlow::serviceSwitchMoved(true, 2).confirmFirst);
    EXPECT_EQ(DisplayPhoneFlow::serviceSwitchMoved(true, 2).op, Op::Open);
    EXPECT_EQ(DisplayPhoneFlow::serviceSwitchMoved(false, 1).op, Op::Stop);
    EXPECT_FALSE(DisplayPhoneFlow::serviceSwitchMoved(false, 1).confirmFirst);
    EXPECT_EQ(DisplayPhoneFlow::renewalSwitchMoved(true), Op::Recover);
    EXPECT_EQ(DisplayPhoneFlow::renewalSwitchMoved(false), Op::Cancel);

    // Builds the nested configuration the confirmation text is chosen from: one map inside
    // another, the inner one holding the kind of charge.
    auto charge = [](const char* how) {
        return QVariantMap{{"ios_outing_display", QVariantMap{{"ios_charge_account", how}}}};
    };
    // With no configuration at all the text is the base account's, the same as for an explicit
    // "base".
    EXPECT_STREQ(DisplayPhoneFlow::confirmationKey({}), "charge_from_baseAccount");
    EXPECT_STREQ(DisplayPhoneFlow::confirmationKey(charge("balance")), "charge_from_balanceAccount");
    EXPECT_STREQ(DisplayPhoneFlow::confirmationKey(charge("free")), "free_charge");
    EXPECT_STREQ(DisplayPhoneFlow::confirmationKey(charge("base")), "charge_from_baseAccount");
}

TEST(DisplayPhoneFlow, TheRenewalReminderIsDueOncePerLapseAndNeverWhileItRenewsItself)
{
    // The day is passed in and fixed, so the outcome does not depend on when the test runs.
    const QDate today(2026, 3, 2);
    // The reminder needs an opened service, no automatic renewal, a date that is over and no
    // earlier showing. A text that is no date, as in the third case, counts as over, while an
    // empty one does not.
    const struct {
        DisplayPhoneFlow::State state;
        bool shown;
        bool due;
    } cases[] = {
        {{1, 0, "2026-03-01"}, false, true},
        {{2, 0, "2026-03-01"}, false, true},
        {{1, 0, "已过期"}, false, true},
        {{1, 0, "2026-03-02"}, false, false},  // the last day is still paid for
        {{1, 0, "2026-04-01"}, false, false},
        {{1, 2, "2026-03-01"}, false, false},  // renews itself
        {{1, 0, "2026-03-01"}, true, false},   // shown already
        {{0, 0, "2026-03-01"}, false, false},  // never opened
        {{1, 0, QString()}, false, false},     // no date known
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayPhoneFlow::renewalDue(c.state, today, c.shown), c.due)
            << c.state.status << " " << c.state.flag << " " << c.state.validTime.toStdString() << " " << c.shown;
}
