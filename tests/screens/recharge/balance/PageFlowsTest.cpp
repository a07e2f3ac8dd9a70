// The tariff text, the earn-credit page's geometry and pictures, and the dial-assistant
// hub's rows, as tables.
#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "screens/recharge/assistant/AssistantFlow.h"
#include "screens/recharge/earncredit/MakeTelePhoneFareFlow.h"
#include "screens/recharge/tariff/TariffInfoFlow.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using WithSettings = pavo::test::SettingsTest;

// All four values differ, so a placeholder filled from the wrong key shows up in the compared
// text.
const QVariantMap kSoftwareInfo{{"ios_software_name", "Pavo电话"},
                                {"ios_software_directcall_fee", "0.10元/分钟"},
                                {"ios_software_website", "http://pavo.example"},
                                {"ios_software_backcall_fee", "0.15元/分钟"}};

} // namespace

// Each check hands filled() a template and a map and compares the whole result, so separators and
// untouched text count as much as the filled values.
TEST(TariffInfoFlowTest, EveryOccurrenceOfEachPlaceholderIsFilled)
{
    // The name stands three times, at both ends and in the middle, so a replacement that stops at
    // the first match fails.
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("$[APP_NAME]$:$[APP_NAME]$,$[DIRECT_FEE]$;$[BACK_FEE]$@$[APP_WEBSITE]$/$[APP_NAME]$"),
                                     kSoftwareInfo),
              QStringLiteral("Pavo电话:Pavo电话,0.10元/分钟;0.15元/分钟@http://pavo.example/Pavo电话"));
    // A missing key fills its placeholder with empty text and does not leave the token standing:
    // the space before it and the full stop after it stay, giving "官网 。".
    QVariantMap noSite = kSoftwareInfo;
    noSite.remove("ios_software_website");
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("官网 $[APP_WEBSITE]$。"), noSite), QStringLiteral("官网 。"));
    // A list has no text form, so a value of the wrong type counts as empty, like a missing key.
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("$[APP_NAME]$"), {{"ios_software_name", QVariantList{"x"}}}), QString(""));
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("$[APP_NAME]$ $[BACK_FEE]$"), {}), QStringLiteral(" "));
    // Replaced in order: a name that holds a later placeholder has it filled too.
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("$[APP_NAME]$"),
                                     {{"ios_software_name", "$[BACK_FEE]$"}, {"ios_software_backcall_fee", "0.15"}}),
              QStringLiteral("0.15"));
    // The closing dollar sign belongs to the placeholder, so a token without it is ordinary text
    // and stays as written.
    EXPECT_EQ(TariffInfoFlow::filled(QStringLiteral("$[APP_NAME]"), kSoftwareInfo), QStringLiteral("$[APP_NAME]"));
}

TEST(TariffInfoFlowTest, ThePackagedTextHasEveryPlaceholderAndAMissingFileGivesNothing)
{
    // This reads the packaged file itself, so an edit that drops or misspells one of the four
    // placeholders fails here.
    const QString text = TariffInfoFlow::packagedText();
    for (const char* p : {"$[APP_NAME]$", "$[DIRECT_FEE]$", "$[APP_WEBSITE]$", "$[BACK_FEE]$"})
        EXPECT_TRUE(text.contains(QLatin1String(p))) << p;
    // Looking for the bare opening "$[" also catches a placeholder in the file that filled() does
    // not know.
    EXPECT_FALSE(TariffInfoFlow::filled(text, kSoftwareInfo).contains(QLatin1String("$[")));

    // The root path is shared by the whole process. It is saved here and put back at the end,
    // since a later test would otherwise look for its resources in a temporary directory that is
    // already deleted.
    const QString packaged = Resources::rootPath();
    QTemporaryDir empty;
    Resources::setRootPath(empty.path());
    EXPECT_EQ(TariffInfoFlow::packagedText(), QString(""));
    Resources::setRootPath(packaged);
}

TEST(MakeTelePhoneFareFlowTest, TheListAndThePictureUnderItGrowWithTheEntries)
{
    struct Case {
        int entries;
        double listHeight, tipTop, content;
    };
    // With three entries the list is 3 * 78 = 234 high, the picture starts 20 below it at 254, and
    // the content ends 10 under the 46-point picture, at 310. With none the picture still keeps
    // its 20 points, and the content is 20 + 46 + 10 = 76.
    for (const Case& c : {Case{0, 0, 20, 76}, Case{1, 78, 98, 154}, Case{3, 234, 254, 310}}) {
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(MakeTelePhoneFareFlow::listFrame(c.entries), QRectF(0, 0, 320, c.listHeight));
        EXPECT_EQ(MakeTelePhoneFareFlow::bottomTipFrame(c.entries), QRectF(32, c.tipTop, 255, 46));
        EXPECT_EQ(MakeTelePhoneFareFlow::contentHeight(c.entries), c.content);
    }
    // The shade takes the larger of content and visible height: content of 310 is stretched to
    // 416, content of 1000 keeps its own height.
    EXPECT_EQ(MakeTelePhoneFareFlow::shadeHeight(310, 416), 416);
    EXPECT_EQ(MakeTelePhoneFareFlow::shadeHeight(1000, 416), 1000);
}

TEST(MakeTelePhoneFareFlowTest, PicturesOfARow)
{
    struct Case {
        const char* name;
        const char* recommended;
        QString icon, badge;
    };
    const QString badge = QString::fromLatin1(MakeTelePhoneFareFlow::kRecommendedBadge);
    // Only a lower-case "y" marks a recommended row, so "Y" falls to the normal icon without a
    // badge. The name matters only for recommended rows: "limei" has its own icon, another or an
    // empty name has the badge alone.
    for (const Case& c : {Case{"limei", "y", QString::fromLatin1(MakeTelePhoneFareFlow::kLimeiIcon), badge},
                          Case{"other", "y", QString(), badge}, Case{"", "y", QString(), badge},
                          Case{"limei", "n", QString::fromLatin1(MakeTelePhoneFareFlow::kNormalIcon), QString()},
                          Case{"limei", "Y", QString::fromLatin1(MakeTelePhoneFareFlow::kNormalIcon), QString()}}) {
        MakeTelePhoneCellDataNode e;
        e.name = QString::fromLatin1(c.name);
        e.isRecommondCell = QString::fromLatin1(c.recommended);
        const auto p = MakeTelePhoneFareFlow::picturesOf(e);
        EXPECT_EQ(p.icon, c.icon) << c.name << c.recommended;
        EXPECT_EQ(p.badge, c.badge) << c.name << c.recommended;
    }
}

TEST(MakeTelePhoneFareFlowTest, TheRulesAreFilledWithTheRateAndTheValidity)
{
    // The rate comes first and the validity second. Both are strings, so swapped arguments would
    // compile and only the texts below would show it.
    const QString text = MakeTelePhoneFareFlow::rulesText(QStringLiteral("0.15"), QStringLiteral("30"));
    EXPECT_TRUE(text.startsWith(QStringLiteral(" 1.奖励话费按照  0.15元 / 分钟赠送到您的账户"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2.奖励话费有效期 30天，"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("%@")));
    // A server text is never read as a format.
    EXPECT_TRUE(MakeTelePhoneFareFlow::rulesText(QStringLiteral("%@%1"), QStringLiteral("%s")).contains(QStringLiteral("%@%1元")));
}

TEST_F(WithSettings, TheStoredEarnCreditListKeepsItsEntriesInOrderAndSkipsOthers)
{
    MakeTelePhoneCellDataNode a, b;
    a.title = QStringLiteral("小智推荐");
    a.isRecommondCell = "y";
    b.title = QStringLiteral("下载试玩");
    // The two foreign values stand between the real entries, so a reader that stops at the first
    // bad one, or leaves a null in its place, fails.
    settings::makeTelephoneList.setValue(QVariantList{ArchivedList::archive(a), QByteArray("junk"), 42, ArchivedList::archive(b)});
    const auto entries = MakeTelePhoneFareFlow::storedList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->title, a.title);
    EXPECT_EQ(entries[1]->title, b.title);
}

TEST_F(WithSettings, TheHubsRowsByTheSwitchAndTheAccountsInternationalCode)
{
    using Row = AssistantFlow::Row;
    // The comparison covers order as well as content: the three rows behind the switch are slotted
    // between the two fixed ones, not appended.
    EXPECT_EQ(AssistantFlow::rows(false), (QList<Row>{Row::Balance, Row::CityCode}));
    EXPECT_EQ(AssistantFlow::rows(true), (QList<Row>{Row::Balance, Row::Fee, Row::CityCode, Row::Tariff, Row::Offers}));
    // The code is stored under the account followed by "_kUserDefaultCityCode". With two accounts
    // stored, a lookup that ignores the prefix is noticed, and an account without an entry gives
    // empty text.
    PublicFunction::setLocalDataString("0044", "10001_kUserDefaultCityCode");
    PublicFunction::setLocalDataString("0081", "20002_kUserDefaultCityCode");
    EXPECT_EQ(AssistantFlow::value(Row::CityCode, "10001"), "0044");
    EXPECT_EQ(AssistantFlow::value(Row::CityCode, "30003"), "") << "another account's code is not shown";
    EXPECT_EQ(AssistantFlow::value(Row::CityCode, ""), "");
    // The tariff's teaser is one fixed text, whatever the account.
    EXPECT_EQ(AssistantFlow::value(Row::Tariff, "10001"), QStringLiteral("国内低至0.01元/分钟"));
    EXPECT_EQ(AssistantFlow::value(Row::Tariff, ""), QStringLiteral("国内低至0.01元/分钟"));
    EXPECT_EQ(AssistantFlow::value(Row::Balance, "10001"), "");
    EXPECT_STREQ(AssistantFlow::key(Row::Offers), "dial_assistant_key_youhui");
}
