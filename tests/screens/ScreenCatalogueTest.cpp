// The screen catalogue as the program fills it: every page code of the packaged page table
// is answered by the router itself or names its screens with their conditions and
// presentation, each built or on the not-built-yet list; every name a link asks for is
// built, offered or not built yet; every class a packaged layout names is known to the
// layout loader; every built entry makes a screen of its class.
#include "app/shell/ScreenCatalogue.h"
#include "platform/Resources.h"
#include "screens/ScreenRegistry.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

namespace {

// What the router answers itself, without a screen of the catalogue.
const QMap<int, QString> kRouterCodes{
    {100, "tab 0"},   {200, "tab 1"},   {300, "tab 2"},   {400, "tab 3"},   {500, "the tab bar"},
    {600, "nothing"}, {650, "nothing"}, {534, "nothing"}, {535, "nothing"}, {518, "the share panel"},
    {402, "a web page"}, {505, "a web page"}, {524, "a web page"}, {528, "a web page"}, {536, "a web page"},
    {514, "the store's review page, outside"},
    {309, "none"}, {401, "none"}, {502, "none"}, {503, "none"}, {508, "none"}, {516, "none"}, {522, "none"},
    {523, "none"}, {526, "none"}, {529, "none"}, {531, "none"}, {532, "none"}, {533, "none"}, {538, "none"},
};

struct Expected {
    int code;
    const char* className;
    QStringList conditions;  // as ScreenCondition::describe() writes them
    ScreenPresentation presentation = ScreenPresentation::Push;
};

// The screens the page codes open, in the order the router tries them. 512 and 513 are also
// web pages of the router (the tariff page when its address is set; help while the switch
// is on).
const QList<Expected> kScreenCodes{
    {101, "AssistantViewController", {}},
    {501, "MessageViewController", {"kShowHiddenFunction on"}},
    {504, "QueryBalanceViewController", {}},
    {506, "DialModeTypeViewController", {"kIsChinaAcount on"}},
    // 507's two screens exclude each other (a recharged account or not): the built one
    // stands after the one still on the not-built-yet list.
    {507, "QQbindNumberViewController", {"kIsRechargedAccount off", "qqLoginFlag on", "mobile empty"},
     ScreenPresentation::Present},
    {507, "BindPhoneStepOneViewController", {"kIsRechargedAccount on"}},
    {509, "ModifyPWDViewController", {}},
    {510, "FindPwdViewController", {}},
    {511, "DisplayPhoneViewController", {"kShowHiddenFunction on"}},
    {512, "TariffInfoViewController", {"kShowHiddenFunction on", "kTariffWebURl empty"}},
    {513, "HelpCenterViewController", {"kShowHiddenFunction off"}},
    {515, "FavoriableViewController", {"kShowHiddenFunction on"}},
    {517, "InviteFriendViewController", {}},
    {519, "MakeTelePhoneFareViewController", {"kShowHiddenFunction on"}},
    {520, "BindSocialWebViewController", {"kShowHiddenFunction on"}},
    {521, "SignViewController", {}},
    {525, "PersonalCenterViewController", {}},
    {527, "SetupViewController", {}},
    {530, "AboutUSViewController", {}},
    {537, "FeedbackViewController", {}},
    {539, "NoticeViewController", {}},
};

// The screens the shell asks for by class name.
const QStringList kShellClasses{"DialViewController", "ContactListViewController", "RechargeListViewController",
                                "MoreViewController", "LoginViewController"};

QStringList described(const QList<ScreenCondition>& conditions)
{
    QStringList out;
    for (const ScreenCondition& c : conditions)
        out << c.describe();
    return out;
}

bool notBuiltYet(const QString& className)
{
    for (const ScreenEntry& e : ScreenCatalogue::notBuiltYet())
        if (e.className == className)
            return true;
    return false;
}

class ScreenCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenCatalogue::clear();
        registerScreens();
    }
    void TearDown() override { ScreenCatalogue::clear(); }
};

// The view classes a layout's views name (the file's own "class" is its owner's).
void viewClasses(const QJsonValue& view, QSet<QString>* out)
{
    const QJsonObject o = view.toObject();
    if (o.contains("class"))
        *out << o.value("class").toString();
    for (const QJsonValue& sub : o.value("subviews").toArray())
        viewClasses(sub, out);
}

} // namespace

TEST_F(ScreenCatalogueTest, EveryPageCodeOfThePackagedTableIsAnswered)
{
    const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
    ASSERT_FALSE(table.isEmpty());
    QSet<int> screenCodes;
    for (const Expected& e : kScreenCodes)
        screenCodes << e.code;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const int code = it.value().toList().value(0).toInt();
        SCOPED_TRACE("page key " + it.key().toStdString() + ", code " + std::to_string(code));
        EXPECT_TRUE(kRouterCodes.contains(code) || screenCodes.contains(code)) << "a code nobody answers";
        if (kRouterCodes.contains(code) && !screenCodes.contains(code)) {
            EXPECT_TRUE(ScreenCatalogue::entriesForPageCode(code).isEmpty())
                << "the router answers it with " << kRouterCodes.value(code).toStdString();
        }
    }
}

TEST_F(ScreenCatalogueTest, EachScreenCodeNamesItsScreensWithTheirConditionsAndPresentation)
{
    QMap<int, QList<Expected>> byCode;
    for (const Expected& e : kScreenCodes)
        byCode[e.code] << e;
    for (auto it = byCode.cbegin(); it != byCode.cend(); ++it) {
        SCOPED_TRACE("code " + std::to_string(it.key()));
        const QList<ScreenEntry> entries = ScreenCatalogue::entriesForPageCode(it.key());
        ASSERT_EQ(entries.size(), it.value().size());
        for (int i = 0; i < entries.size(); ++i) {
            const Expected& want = it.value()[i];
            const ScreenEntry& got = entries[i];
            SCOPED_TRACE(want.className);
            EXPECT_EQ(got.className, QString::fromLatin1(want.className));
            EXPECT_EQ(described(got.conditions), want.conditions);
            EXPECT_EQ(got.presentation, want.presentation);
            EXPECT_NE(got.built(), notBuiltYet(got.className)) << "built by its group, or on the not-built-yet list";
        }
    }
    // No entry claims a code the router answers or the table does not name.
    for (const ScreenEntry& e : ScreenCatalogue::entries())
        for (int code : e.pageCodes)
            EXPECT_TRUE(byCode.contains(code)) << e.className.toStdString() << " claims page code " << code;
}

TEST_F(ScreenCatalogueTest, ABuiltScreenIsOffTheNotBuiltYetListAndTheListHoldsOnlyUnbuiltOnes)
{
    for (const ScreenEntry& e : ScreenCatalogue::notBuiltYet()) {
        SCOPED_TRACE(e.className.toStdString());
        EXPECT_FALSE(e.built());
        EXPECT_FALSE(ScreenCatalogue::has(e.className)) << "built now: move its line into its group's file";
    }
    for (const QString& name : kShellClasses)
        EXPECT_TRUE(ScreenCatalogue::has(name) || notBuiltYet(name)) << name.toStdString();
    for (const QString& name : ScreenCatalogue::builtClasses())
        EXPECT_FALSE(notBuiltYet(name)) << name.toStdString();
}

TEST_F(ScreenCatalogueTest, EveryNameALinkAsksForIsBuiltOfferedOrNotBuiltYet)
{
    const QStringList asked = ScreenCatalogue::askedNames();
    EXPECT_FALSE(asked.isEmpty());
    const QStringList offered = ScreenCatalogue::offeredNames();
    for (const QString& name : asked) {
        SCOPED_TRACE(name.toStdString());
        if (ScreenCatalogue::askedSignature(name) == QLatin1String("screen")) {
            EXPECT_TRUE(ScreenCatalogue::has(name) || notBuiltYet(name));
        } else if (offered.contains(name)) {
            EXPECT_EQ(ScreenCatalogue::offeredSignature(name), ScreenCatalogue::askedSignature(name))
                << "offered with another signature than asked";
        } else {
            EXPECT_TRUE(ScreenCatalogue::linksNotBuiltYet().contains(name)) << "asked for, offered by no group";
        }
    }
    for (const QString& name : ScreenCatalogue::linksNotBuiltYet())
        EXPECT_FALSE(offered.contains(name)) << name.toStdString() << " is offered now: take it off the list";
}

TEST_F(ScreenCatalogueTest, EveryClassAPackagedLayoutNamesIsKnownToTheLoader)
{
    const QDir layouts(Resources::rootPath() + QStringLiteral("/layouts"));
    const QStringList files = layouts.entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        QFile f(layouts.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        QSet<QString> classes;
        if (doc.contains("view"))
            viewClasses(doc.value("view"), &classes);
        for (const QJsonValue& v : doc.value("objects").toArray())
            viewClasses(v, &classes);
        for (const QString& name : classes)
            EXPECT_TRUE(ui::LayoutLoader::isRegistered(name)) << file.toStdString() << " names " << name.toStdString();
    }
}

TEST_F(ScreenCatalogueTest, EveryBuiltEntryMakesAScreenOfItsClass)
{
    for (const QString& name : ScreenCatalogue::builtClasses()) {
        SCOPED_TRACE(name.toStdString());
        const auto screen = ScreenCatalogue::make(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->layoutClassName(), name);
    }
}
