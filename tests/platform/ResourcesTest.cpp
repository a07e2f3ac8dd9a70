/*
 * Checks how template placeholders are filled, and that packaged lists load while an unknown name
 * or a path climbing out of the resources finds nothing.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

TEST(Resources, FillTemplateReplacesOnlyLiteralPlaceholders)
{
    // Arguments go in from left to right: a missing one becomes empty text, a surplus one is
    // ignored. An argument that is itself "%@" stays, so inserted text is not scanned again.
    struct Case {
        const char* templ;
        QStringList args;
        const char* want;
    };
    const Case cases[] = {
        {"%@/account/reg", {"http://h"}, "http://h/account/reg"},
        {"%@?uid=%@&phone=%@", {"u", "1", "138"}, "u?uid=1&phone=138"},
        {"100%s %d %n %@", {"x"}, "100%s %d %n x"},
        {"%@ %@", {"only"}, "only "},
        {"no placeholder", {"unused"}, "no placeholder"},
        {"%", {}, "%"},
        {"%@", {"%@"}, "%@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resources::fillTemplate(c.templ, c.args), QString(c.want)) << c.templ;
}

TEST(Resources, PackagedOperatorConfigurationLoads)
{
    const QVariantMap conf = Resources::propertyList("OEMConfigure").toMap();
    ASSERT_TRUE(conf.contains("ios_software_info"));
    EXPECT_FALSE(conf.value("ios_software_info").toMap().value("ios_software_brandid").toString().isEmpty());
    EXPECT_FALSE(Resources::propertyList("NoSuchList").isValid());
    EXPECT_TRUE(Resources::pathForResource("../etc/passwd", "").isNull());
}
