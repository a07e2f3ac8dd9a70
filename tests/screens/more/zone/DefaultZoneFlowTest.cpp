// The default codes: each kept per account as typed, with no check.
#include "screens/more/MoreTestSupport.h"

#include "screens/more/zone/DefaultZoneFlow.h"

using namespace more_test;

TEST(DefaultZoneFlow, EachAccountKeepsItsOwnCodesAsTyped)
{
    MoreWorld w;
    // Has to come before the first signIn, while there is no account to store under.
    EXPECT_FALSE(DefaultZoneFlow::store(false, "010")) << "no account";
    MoreWorld::signIn("10001");
    ASSERT_TRUE(DefaultZoneFlow::store(false, "0755"));
    ASSERT_TRUE(DefaultZoneFlow::store(true, "0086"));
    // The flag picks the key: false writes kUserDefaultZone, true writes kUserDefaultCityCode,
    // each behind the account id.
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultZone"), "0755");
    EXPECT_EQ(PublicFunction::getLocalStringDataValue("10001_kUserDefaultCityCode"), "0086");
    // Whatever was typed: no check of digits or length.
    for (const char* typed : {"755", "01", "07555", "+86", "0a5", "0755"}) {
        ASSERT_TRUE(DefaultZoneFlow::store(false, QString::fromUtf8(typed)));
        EXPECT_EQ(DefaultZoneFlow::stored(false), QString::fromUtf8(typed));
    }

    MoreWorld::signIn("10002");
    // 10001 holds 0755 by now, so the empty answer shows that its code does not reach 10002.
    EXPECT_EQ(DefaultZoneFlow::stored(false), "") << "another account sees its own";
    MoreWorld::signIn("10001");
    ASSERT_TRUE(DefaultZoneFlow::store(false, ""));
    // stored() also gives empty text for an account that never stored a code, as 10002 showed, so
    // the raw value has to be checked.
    EXPECT_TRUE(PublicFunction::getLocalIdDataValue("10001_kUserDefaultZone").isValid()) << "the empty text is stored";
    EXPECT_EQ(DefaultZoneFlow::stored(false), "");
}
