// The invitation and award texts: award money in yuan by whole-number arithmetic, the
// award reply's outcomes, and which values of the server's texts are highlighted.
#include "core/SettingKeys.h"
#include "screens/promotions/PromotionsTestSupport.h"

#include "platform/Resources.h"
#include "screens/promotions/invite/InviteFlow.h"

#include <limits>

using namespace promotions_test;

// The cases sit where such formatting tends to go wrong: 5 cents need a padding zero, and -5 must
// keep its sign although the yuan part is 0. 9007199254740993 is 2^53 + 1, which a double can't
// hold, and the smallest qint64 has no positive counterpart, so it can't simply be negated first.
TEST(InviteFlow, AwardMoneyIsShownInYuanWithTwoDecimals)
{
    const struct {
        qint64 cents;
        const char* yuan;
    } cases[] = {
        {1250, "12.50"}, {0, "0.00"}, {5, "0.05"}, {100, "1.00"}, {99, "0.99"}, {-5, "-0.05"},
        {-1250, "-12.50"}, {123456789, "1234567.89"},
        // Far beyond what a float carries exactly.
        {9007199254740993, "90071992547409.93"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InviteFlow::yuanOfCents(c.cents), QString::fromLatin1(c.yuan)) << c.cents;
}

TEST(InviteFlow, TheAwardReplyShowsTheMoneyOrTheFailureAndNoResultChangesNothing)
{
    const struct {
        const char* what;
        QVariantMap reply;
        bool shown;
        QString text;
        // The length of the number without the unit: "12.50元" gives 5 and "0.00元" gives 4. It is 0
        // only for a failure, whose text holds no number.
        int numberLength;
    } cases[] = {
        {"1250", {{"result", 0}, {"money", 1250}}, true, QStringLiteral("12.50元"), 5},
        {"0", {{"result", 0}, {"money", 0}}, true, QStringLiteral("0.00元"), 4},
        {"money as text", {{"result", "0"}, {"money", "1250"}}, true, QStringLiteral("12.50元"), 5},
        {"no money", {{"result", 0}}, true, QStringLiteral("0.00元"), 4},
        {"result 101", {{"result", 101}, {"money", 1250}}, true, QStringLiteral("查询失败"), 0},
        {"result 11", {{"result", 11}, {"reason", QStringLiteral("请先登录")}}, true, QStringLiteral("查询失败"), 0},
        {"the transport's failure", {{"result", "9999"}}, true, QStringLiteral("查询失败"), 0},
        {"a result that is no number", {{"result", QVariantList{}}}, true, QStringLiteral("查询失败"), 0},
        {"no result", {{"money", 1250}}, false, QString(), 0},
    };
    for (const auto& c : cases) {
        const auto award = InviteFlow::awardOfReply(c.reply);
        // A mismatch ends the test here, because the lines below dereference the award. Only the
        // reply without a result has none, and for it there is nothing more to compare.
        ASSERT_EQ(bool(award), c.shown) << c.what;
        if (!award)
            continue;
        EXPECT_EQ(award->text, c.text) << c.what;
        EXPECT_EQ(award->numberLength, c.numberLength) << c.what;
        // A successful award is never shorter than "0.00", so a length of 0 is enough to tell the
        // failed cases apart and the table needs no column for it.
        EXPECT_EQ(award->failed, c.numberLength == 0) << c.what;
    }
}

TEST(InviteFlow, TheOffersValuesAndTheAccountIdAreHighlightedWhereTheyFirstOccur)
{
    PromotionsWorld w;
    settings::inviteMoney.setValue("5");
    settings::inviteCommission.setValue("10%");
    settings::inviteDate.setValue(QString(""));
    const InviteFlow::Marked offer = InviteFlow::offerText();
    EXPECT_EQ(offer.text, Resources::fillTemplate(Resources::localizedString("invite_sub_title"), {"5", "10%", ""}));
    // Three values go into the template but only two ranges come out: the empty date still fills
    // its place in the text, yet has nothing to mark.
    ASSERT_EQ(offer.highlights.size(), 2) << "an empty value is not highlighted";
    // Each highlight is a start and a length, not a start and an end, so the pair can be passed to
    // mid() as it is.
    EXPECT_EQ(offer.text.mid(offer.highlights[0].first, offer.highlights[0].second), "5");
    EXPECT_EQ(offer.text.mid(offer.highlights[1].first, offer.highlights[1].second), "10%");
    EXPECT_EQ(offer.highlights[0].first, offer.text.indexOf("5"));

    PromotionsWorld::signIn("10001");
    const InviteFlow::Marked mine = InviteFlow::descriptionText(QStringLiteral("注册时填写邀请人10001即可"));
    ASSERT_EQ(mine.highlights.size(), 1);
    // Eight characters stand before the account id, so it starts at index 8 and is 5 long. The id
    // comes from the sign-in above; a description that doesn't contain it gets no highlight.
    EXPECT_EQ(mine.highlights[0], std::make_pair(8, 5));
    EXPECT_TRUE(InviteFlow::descriptionText(QStringLiteral("好友注册并充值后您获得奖励")).highlights.isEmpty());

    PublicFunction::setLocalDataString("7", "kAwardPariseNum");
    const InviteFlow::Marked praise = InviteFlow::praiseText("award_top_text", "kAwardPariseNum");
    EXPECT_EQ(praise.text, Resources::fillTemplate(Resources::localizedString("award_top_text"), {"7"}));
    ASSERT_EQ(praise.highlights.size(), 1);
    EXPECT_EQ(praise.text.mid(praise.highlights[0].first, 1), "7");
}
