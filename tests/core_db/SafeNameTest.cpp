/*
 * Checks the rule for names that become one step of a path: ASCII letters, digits, underscore and
 * dash, 64 characters at most.
 */
#include "core/SafeName.h"

#include <gtest/gtest.h>

TEST(SafeName, AcceptsLettersDigitsUnderscoreAndDash)
{
    // The last name has exactly 64 characters; the refused list ends with one of 65.
    for (const char* name : {"10086", "user_01", "a-b", "Z", "1234567890123456789012345678901234567890123456789012345678901234"})
        EXPECT_TRUE(SafeName::isSafe(QString::fromUtf8(name))) << name;
}

TEST(SafeName, RefusesAnythingThatCouldLeaveOrHideInItsFolder)
{
    const char* refused[] = {"",     ".",         "..",       "../x",  "a/b",   "a\\b", ".hidden", "a b",
                             "a\nb", "用户",      "a%2fb",    "x.db",  "~root", "a:b",  "a\tb",
                             "12345678901234567890123456789012345678901234567890123456789012345"};
    for (const char* name : refused) {
        // check() answers the reason for a refusal, so an empty text means accepted.
        const QString why = SafeName::check(QString::fromUtf8(name));
        EXPECT_FALSE(why.isEmpty()) << name;
    }
    // Built from parts because a C string would end at the zero character and leave just "a".
    EXPECT_FALSE(SafeName::isSafe(QString("a") + QChar(0) + "b"));
}

TEST(SafeName, ChildPathIsNullForARefusedName)
{
    QString error;
    EXPECT_EQ(SafeName::childPath("/data", "10086", &error), "/data/10086");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(SafeName::childPath("/data", "../etc", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
