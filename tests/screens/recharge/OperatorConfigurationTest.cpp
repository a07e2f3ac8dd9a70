// The wallet signer's key is not in the package: it comes with the operator's own
// configuration file beside the settings, laid over the packaged sections entry by entry.
#include "app/shell/PavoClientDelegate.h"
#include "platform/PropertyList.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
void writeOperatorFile(const QByteArray& bytes)
{
    QFile f(PavoClientDelegate::operatorFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(OperatorConfiguration, TheOperatorsFileAddsToThePackagedSections)
{
    QFile::remove(PavoClientDelegate::operatorFilePath());
    const QVariantMap packaged = PavoClientDelegate::clientConfigurationWithKey("ios_alipay_info");
    ASSERT_FALSE(packaged.value("ios_alipay_partner").toString().isEmpty());
    EXPECT_FALSE(packaged.contains("ios_alipay_private_key"));

    writeOperatorFile(PropertyList::serialize(QVariantMap{
        {"ios_alipay_info", QVariantMap{{"ios_alipay_private_key", "MIIC-the-operators-key"}, {"ios_alipay_seller", "s@op"}}},
        {"ios_new_section", QVariantMap{{"k", "v"}}},
        {"not_a_section", "text"}}));
    const QVariantMap alipay = PavoClientDelegate::clientConfigurationWithKey("ios_alipay_info");
    EXPECT_EQ(alipay.value("ios_alipay_private_key").toString(), "MIIC-the-operators-key");
    EXPECT_EQ(alipay.value("ios_alipay_seller").toString(), "s@op");
    EXPECT_EQ(alipay.value("ios_alipay_partner"), packaged.value("ios_alipay_partner"));
    EXPECT_EQ(PavoClientDelegate::clientConfigurationWithKey("ios_new_section").value("k").toString(), "v");
    EXPECT_FALSE(PavoClientDelegate::clientConfigurationWithKey("ios_software_info").isEmpty());

    // A file that is not a property list changes nothing.
    writeOperatorFile("ios_alipay_private_key = broken");
    EXPECT_EQ(PavoClientDelegate::clientConfigurationWithKey("ios_alipay_info"), packaged);
    QFile::remove(PavoClientDelegate::operatorFilePath());
}
