// What the More tab and the guides decide without a view, as tables: the menu from the
// function switches, the offers row's "new" mark over its two-day period, the head photo's
// store (a camera-sized photo scaled, an unusable account refused), and the guides' rows and
// texts by the feature switch.
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "screens/more/help/RaidersFlow.h"
#include "screens/more/tab/MoreMenuFlow.h"
#include "screens/more/tab/UserHeadStore.h"
#include "support/LooksAlike.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace MoreMenuFlow;

// Builds a switch section as a map from key to a small map holding "ios_function_open". The off
// list is inserted second, so a key named in both lists ends as "0". A key in neither list is
// absent altogether, which is a different input from "0".
QVariantMap switches(const QStringList& on, const QStringList& off = {})
{
    QVariantMap section;
    for (const QString& key : on)
        section.insert(key, QVariantMap{{"ios_function_open", "1"}});
    for (const QString& key : off)
        section.insert(key, QVariantMap{{"ios_function_open", "0"}});
    return section;
}

// Reduces a section to its row tags in order, so that a comparison catches a misplaced row as well
// as a missing one.
QList<int> tags(const Section& section)
{
    QList<int> out;
    for (const Row& r : section)
        out << r.tag;
    return out;
}

// Nine switches give seven rows beside the card: the notice and service-call switches add none.
// The activities switch is not in this list, so the "all on" case expects {15, 11} as its last
// section.
const QStringList kAll{kNoticeSwitch, kServiceCallSwitch, kCheckInSwitch, kOffersSwitch, kDisplayNumberSwitch,
                       kBalanceSwitch, kSetupSwitch, kInviteSwitch, kHelpSwitch};

using MoreFlows = pavo::test::SettingsTest;

} // namespace

// The number of sections varies. The card's section goes when the account is empty, and the
// check-in section goes when its row does, while the last two stay even when empty. With
// everything on there are four sections; without the check-in screen there are three, and {1, 3}
// moves up to index 1.
TEST_F(MoreFlows, TheMenuFollowsTheSwitchesTheAccountAndWhatIsBuilt)
{
    auto everything = [](int) { return true; };
    struct Case {
        const char* what;
        QVariantMap section;
        QString account;
        std::function<bool(int)> available;
        QList<QList<int>> sections;
    } cases[] = {
        {"all off, signed in: the card and two empty sections", switches({}, kAll), "10001", everything, {{5}, {}, {}}},
        {"all off, signed out: two empty sections", switches({}, kAll), "", everything, {{}, {}}},
        {"all on", switches(kAll), "10001", everything, {{5}, {14}, {1, 3, 2, 8}, {15, 11}}},
        {"a missing entry or another text is off", QVariantMap{{kHelpSwitch, QVariantMap{{"ios_function_open", "yes"}}},
                                                               {kOffersSwitch, QVariantMap{{"ios_function_open", 1}}}},
         "10001", everything, {{5}, {}, {}}},
        {"rows of screens not built are left out", switches(kAll), "10001",
         [](int tag) { return tag != kCheckInRow && tag != kBalanceRow && tag != kSetupRow; }, {{5}, {1, 3}, {15, 11}}},
    };
    // In the fourth case the help switch holds "yes" and the offers switch holds the number 1
    // instead of the text "1". Both rows must stay out, so a reading that first turned the number
    // into text would fail here.
    for (const Case& c : cases) {
        const auto model = MoreMenuFlow::model(c.section, c.account, c.available);
        QList<QList<int>> got;
        for (const Section& s : model)
            got << tags(s);
        EXPECT_EQ(got, c.sections) << c.what;
    }
    // With all four sections present, index 1 is the check-in section, index 2 begins with the
    // offers row, and index 3 holds help in second place.
    const auto titled = MoreMenuFlow::model(switches(kAll), "10001", everything);
    EXPECT_EQ(titled[1][0].title, QStringLiteral("每日领红包"));
    EXPECT_EQ(titled[2][0].title, Resources::localized("Favourable_info"));
    EXPECT_EQ(titled[3][1].title, Resources::localized("HelpCenter"));
}

TEST_F(MoreFlows, TheOffersMarkShowsForTwoDaysUntilThePageIsOpened)
{
    // The moment is passed in, so the limits can be tested to the second: two days are 2 × 86400 =
    // 172800 s, which still belong to the period, while 172801 s begin a new one.
    const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), QTimeZone("Asia/Shanghai"));
    struct Case {
        const char* what;
        // A QVariant, so that a case can store nothing at all, or a text that is no date.
        QVariant last;  // the stored start of the period
        bool touched;
        bool mark;
        bool restarts;
    } cases[] = {
        {"no period yet", QVariant(), true, true, true},
        {"172800 s ago, untouched", now.addSecs(-172800), false, true, false},
        {"172800 s ago, opened", now.addSecs(-172800), true, false, false},
        {"172801 s ago: a new period, the touch forgotten", now.addSecs(-172801), true, true, true},
        {"a date in the future counts by its distance", now.addSecs(172800), true, false, false},
        {"far in the future", now.addSecs(172801), true, true, true},
        {"not a date", QVariant(QStringLiteral("yesterday")), true, true, true},
    };
    // offersNewMark() both answers and writes. For a start 172801 s back it stores now as the new
    // start, clears the touch and shows the mark. At 172800 s it leaves the start alone, and the
    // touch alone decides the mark.
    for (const Case& c : cases) {
        settings::lastShowNewBeforeFavourable.setValue(c.last);
        settings::newBeforeFavourableTouch.setValue(c.touched);
        EXPECT_EQ(offersNewMark(now), c.mark) << c.what;
        // No case stores now itself as the start, so finding now here proves that the call began a
        // new period.
        const QDateTime stored = settings::lastShowNewBeforeFavourable.value().toDateTime();
        EXPECT_EQ(stored == now, c.restarts) << c.what;
        if (c.restarts) {
            EXPECT_FALSE(settings::newBeforeFavourableTouch.value()) << c.what;
        }
    }
    // This goes on from the table's last case, which left now as the start and the touch cleared.
    // Opening the page sets the touch, and 60 s later the same period still runs. A case added at
    // the end must restart the period too.
    offersOpened();
    EXPECT_FALSE(offersNewMark(now.addSecs(60))) << "opened: the mark goes until the next period";
}

TEST_F(MoreFlows, TheCardNamesTheAccountAndTheBoundNumber)
{
    EXPECT_EQ(accountText(QStringLiteral("Pavo电话"), "10001"), QStringLiteral("Pavo电话账号：10001"));
    EXPECT_EQ(phoneText("13800138000"), Resources::localized("bind_phone") + "13800138000");
    EXPECT_EQ(phoneText(""), Resources::localized("bind_phone") + Resources::localized("bind_phone_sub_title"));
}

TEST_F(MoreFlows, ACameraSizedPhotoIsStoredSquareAndSmall)
{
    // The centre square of 6000 by 4000 is 4000 wide and spans columns 1000 to 4999. The blue
    // patch then lies at 1900 to 2099 of the crop on both axes, which is its middle. A crop from
    // the left edge would put it off centre.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The centre square's middle is blue: the crop keeps the centre.
    for (int y = 1900; y < 2100; ++y)
        for (int x = 2900; x < 3100; ++x)
            photo.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(UserHeadStore::saveUserHead(photo, "10001"));
    const QString path = UserHeadStore::pathFor("10001");
    EXPECT_TRUE(path.endsWith("/10001/head.png")) << path.toStdString();
    // Unpacked, the source takes 6000 × 4000 × 4 = 96,000,000 bytes, so this limit fails if the
    // photo is written without being scaled.
    EXPECT_LT(QFileInfo(path).size(), 20000) << "stored small";
    const QImage stored = UserHeadStore::createUserHead("10001");
    ASSERT_EQ(stored.size(), QSize(UserHeadStore::kSide, UserHeadStore::kSide));
    EXPECT_TRUE(pavo::test::looksAlike(stored.pixelColor(90, 90), Qt::blue));
    EXPECT_TRUE(pavo::test::looksAlike(stored.pixelColor(2, 90), Qt::red));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"head.png"});

    // A small picture is not enlarged; another account has its own photo.
    QImage small(60, 40, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(UserHeadStore::saveUserHead(small, "10002"));
    // The crop takes the shorter side, so 60 by 40 becomes 40 by 40.
    EXPECT_EQ(UserHeadStore::createUserHead("10002").size(), QSize(40, 40));
    EXPECT_EQ(UserHeadStore::createUserHead("10001").size(), QSize(UserHeadStore::kSide, UserHeadStore::kSide));
}

TEST_F(MoreFlows, NoPhotoIsStoredForAnUnusableAccountOrPicture)
{
    // The account names a folder in the photo's path. An empty name gives no folder of its own,
    // "../10001" would climb out of the parent folder, and "a/b" would nest one folder in another.
    QImage photo(10, 10, QImage::Format_RGB32);
    photo.fill(Qt::red);
    struct Case {
        QImage image;
        QString account;
    } refused[] = {{QImage(), "10001"}, {photo, ""}, {photo, "../10001"}, {photo, "a/b"}};
    for (const Case& c : refused)
        EXPECT_FALSE(UserHeadStore::saveUserHead(c.image, c.account)) << c.account.toStdString();
    EXPECT_TRUE(UserHeadStore::createUserHead("").isNull());
    EXPECT_TRUE(UserHeadStore::createUserHead("10003").isNull()) << "no photo yet";

    // A file that is no picture reads as none.
    ASSERT_TRUE(UserHeadStore::saveUserHead(photo, "10004"));
    // The save above creates the account's folder, which QFile would not do. Opening with
    // WriteOnly then empties the valid photo, and the close puts the text on disk before the store
    // reads it.
    QFile f(UserHeadStore::pathFor("10004"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_TRUE(UserHeadStore::createUserHead("10004").isNull());
}

TEST_F(MoreFlows, TheGuidesFollowTheFeatureSwitch)
{
    // The feature switch changes the first section: the invitation rules are its fourth row when
    // on, and three rows remain when off. The sizes are asserted before the rows are indexed.
    const auto on = RaidersFlow::model(true);
    ASSERT_EQ(on.size(), 2);
    EXPECT_EQ(on[0].size(), 4) << "the invitation rules with the switch on";
    EXPECT_EQ(on[0][3].tag, RaidersFlow::kAwardRuleRow);
    EXPECT_EQ(on[1].size(), 1);
    EXPECT_EQ(on[1][0].tag, RaidersFlow::kSuggestRow);
    EXPECT_EQ(RaidersFlow::model(false)[0].size(), 3);

    struct Case {
        int tag;
        bool featureSwitch;
        const char* file;
        const char* button;
        const char* page;
    } cases[] = {
        {RaidersFlow::kTariffRow, true, "tariff.txt", "当前优惠", "2000"},
        {RaidersFlow::kTariffRow, false, "tariff_app.txt", "当前优惠", "2000"},
        {RaidersFlow::kUseRow, true, "use.txt", "立即设置", "3029"},
        {RaidersFlow::kRechargeRow, true, "recharge.txt", "查看详情", "2000"},
        {RaidersFlow::kRechargeRow, false, "recharge_app.txt", "查看详情", "2000"},
        {RaidersFlow::kSuggestRow, true, "suggest.txt", "我要反馈", "537"},
    };
    for (const Case& c : cases) {
        const auto guide = RaidersFlow::guideFor(c.tag, c.featureSwitch);
        ASSERT_TRUE(guide) << c.tag;
        // Comparing by ending still tells the two tariff texts apart, since "tariff_app.txt" does
        // not end with "tariff.txt".
        EXPECT_TRUE(guide->filePath.endsWith(QString::fromLatin1(c.file))) << guide->filePath.toStdString();
        EXPECT_TRUE(QFileInfo::exists(guide->filePath)) << c.file << " is packaged";
        EXPECT_EQ(guide->buttonTitle, QString::fromUtf8(c.button));
        EXPECT_EQ(guide->buttonPage, QString::fromLatin1(c.page));
        EXPECT_EQ(guide->type, 0);
    }
    // The invitation rules are a guide of type 1, whose text comes from this setting through
    // content, whereas the guides in the table are of type 0 and name a packaged file.
    settings::inviteRule.setValue(QStringLiteral("邀请一位好友得10分钟"));
    const auto rules = RaidersFlow::guideFor(RaidersFlow::kAwardRuleRow, true);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->type, 1);
    EXPECT_EQ(rules->content, QStringLiteral("邀请一位好友得10分钟"));
    EXPECT_EQ(rules->buttonPage, "517");
    EXPECT_FALSE(RaidersFlow::guideFor(5, true)) << "no guide for another tag";
    EXPECT_TRUE(QFileInfo::exists(RaidersFlow::helpTextPath()));
}
