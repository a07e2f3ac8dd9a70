// The default codes: an area code is nothing or a 0 and two or three more digits, kept per
// account; the international code is kept as typed.
#include "screens/more/MoreTestSupport.h"

#include "screens/more/zone/DefaultZoneFlow.h"

using namespace more_test;

TEST(DefaultZoneFlow, AnAreaCodeIsNothingOrALeadingZeroAndTwoOrThreeDigits)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},     {"010", true},   {"0755", true},  {"01", false},    {"07555", false}, {"755", false},
        {"0a5", false}, {"010 ", false}, {"+86", false},  {"０１０", false}, {"0-10", false},
    };
    for (const auto& c : cases) {
        const QString problem = DefaultZoneFlow::problem(false, QString::fromUtf8(c.text));
        EXPECT_EQ(problem.isNull(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(problem, QString::fromUtf8(DefaultZoneFlow::kBadAreaCodeText));
        }
    }
    EXPECT_TRUE(DefaultZoneFlow::problem(true, "+852").isNull()) << "the international code is kept as typed";
}

TEST(DefaultZoneFlow, EachAccountKeepsItsOwnCodesAndARefusalStoresNothing)
{
    MoreWorld w;
    EXPECT_FALSE(DefaultZoneFlow::store(false, "010")) << "no account";
    MoreWorld::signIn("10001");
    ASSERT_TRUE(DefaultZoneFlow::store(false, "0755"));
    ASSERT_TRUE(DefaultZoneFlow::store(true, "0086"));
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultZone"), "0755");
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultCityCode"), "0086");
    EXPECT_FALSE(DefaultZoneFlow::store(false, "755"));
    EXPECT_EQ(DefaultZoneFlow::stored(false), "0755");

    MoreWorld::signIn("10002");
    EXPECT_EQ(DefaultZoneFlow::stored(false), "") << "another account sees its own";
    MoreWorld::signIn("10001");
    ASSERT_TRUE(DefaultZoneFlow::store(false, ""));
    EXPECT_TRUE(PublicFunction::getLocalIdDataValue("10001_kUserDefaultZone").isValid()) << "the empty text is stored";
    EXPECT_EQ(DefaultZoneFlow::stored(false), "");
}
