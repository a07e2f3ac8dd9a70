// The prepaid-card forms' logic: grouping as it is typed, the counters, several cards
// towards one goods, and the brand card's length limit.
#include "screens/recharge/cards/CardFlow.h"

#include <gtest/gtest.h>

using namespace CardFlow;

TEST(CardFlow, CardNumbersAreGroupedByFourAsTheyAreTyped)
{
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"123", "123"},
        {"1234", "1234"},            // a complete group gets no trailing space while typing
        {"12345", "1234 5"},
        {"1234 ", "1234 "},          // after deleting the fifth digit the space stays
        {"1234", "1234"},            // ... and the next deletion removes it
        {"1234 56789", "1234 5678 9"},
        {"1234567890123", "1234 5678 9012 3"},
        {"12 34 5678 9", "1234 5678 9"},  // pasted with spaces
        {"12345678", "1234 5678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regroup(c.typed), QString(c.shown)) << c.typed;
}

TEST(CardFlow, CountersCountWithoutSpaces)
{
    struct Case {
        const char* kind;
        CardField field;
        const char* text;
        QString counter;
    } cases[] = {
        {"702", CardField::Number, "1234 5678 9012 3", QString::fromUtf8("卡号：13/15")},
        {"702", CardField::Password, "", QString::fromUtf8("密码：0/19")},
        {"703", CardField::Number, "1234", QString::fromUtf8("卡号：4/19")},
        {"703", CardField::Password, "12 34", QString::fromUtf8("密码：4/18")},
        {"701", CardField::Number, "1234 5", QString::fromUtf8("卡号：")},
        {"709", CardField::Password, "1", QString::fromUtf8("密码：")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counterText(c.kind, c.field, c.text), c.counter) << c.kind << " " << c.text;
    EXPECT_EQ(operatorCardKind("709").okEvent, "RechargeInputPage_Click_DxSureBtn");
    EXPECT_TRUE(operatorCardKind("709").titleKey.isEmpty());
}

TEST(CardFlow, CardsCountOneHundredEachUntilTheGoodsIsCovered)
{
    CardPayment p(300, 0);
    EXPECT_FALSE(p.accept());
    EXPECT_EQ(p.paid(), 100);
    EXPECT_EQ(p.missing(), 200);
    EXPECT_EQ(progressText("300", p.goods(), p.paid()),
              QString::fromUtf8("您选择的是300元充值，套餐金额300元，已支付100元，还需支付200元"));
    EXPECT_FALSE(p.accept());
    EXPECT_TRUE(p.accept());
    EXPECT_EQ(p.goods(), 0);
    EXPECT_EQ(p.paid(), 0);

    CardPayment small(50, 0);
    EXPECT_TRUE(small.accept());
    // A screen opened again takes over what was paid.
    CardPayment resumed(300, 200);
    EXPECT_TRUE(resumed.accept());
}

TEST(CardFlow, TheBrandCardKeepsNineteenCharactersAndSaysSoFromTheNineteenth)
{
    struct Case {
        QString typed;
        QString kept;
        bool tooLong;
    } cases[] = {
        {"123456789012345678", "123456789012345678", false},
        {"1234567890123456789", "1234567890123456789", true},
        {"12345678901234567890", "1234567890123456789", true},
        {QString(25, '7'), QString(19, '7'), true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        const LimitedText t = limitBrandPassword(c.typed);
        EXPECT_EQ(t.text, c.kept) << c.typed.toStdString();
        EXPECT_EQ(t.tooLong, c.tooLong) << c.typed.toStdString();
    }
}
