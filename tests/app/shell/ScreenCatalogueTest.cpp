// The screen catalogue on its own: entries by type with their names from the type, page
// codes under their entries' conditions, the custom views, and the links answering what is
// offered under their keys when they are asked.
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewBase.h"
#include "ui/ViewController.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

namespace {

// Screens of made-up classes, each a type of its own.
class MessageScreen : public ui::ViewController {};
class PhoneBindScreen : public ui::ViewController {};
class QQBindScreen : public ui::ViewController {};
class CatalogueTestBadge : public ui::View {};
UI_REGISTER_VIEW_CLASS(CatalogueTestBadge);
class BalanceScreen : public ui::ViewController {};

template <typename Screen>
bool isA(const std::shared_ptr<ui::ViewController>& screen)
{
    return dynamic_cast<const Screen*>(screen.get()) != nullptr;
}

// Link keys of this test.
const LinkKey<int(int)> doubler{"catalogueTestDoubler"};
const ScreenKey balanceKey{"catalogueTestBalance"};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pavo::test::useSettingsIn(dir.path());
        ScreenCatalogue::clear();
    }
    void TearDown() override
    {
        ScreenCatalogue::clear();
        pavo::test::dropSettings();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CatalogueTest, AnEntryIsAddedByTypeAndNamedAfterIt)
{
    EXPECT_FALSE(ScreenCatalogue::has<MessageScreen>());
    EXPECT_EQ(ScreenCatalogue::make<MessageScreen>(), nullptr) << "no entry: nothing made";
    ScreenCatalogue::add<MessageScreen>({.pageCodes = {501}});
    ASSERT_TRUE(ScreenCatalogue::has<MessageScreen>());
    EXPECT_EQ(ScreenCatalogue::entry<MessageScreen>()->className, QStringLiteral("MessageScreen"));
    const auto made = ScreenCatalogue::make<MessageScreen>();
    EXPECT_TRUE(isA<MessageScreen>(made));
    EXPECT_NE(ScreenCatalogue::make<MessageScreen>(), made) << "a new screen each time";
    // A factory of its own: the one instance of a screen that lives for the process.
    ScreenCatalogue::add<MessageScreen>({.pageCodes = {501}, .factory = [made] { return made; }});
    EXPECT_EQ(ScreenCatalogue::make<MessageScreen>(), made);
    EXPECT_EQ(ScreenCatalogue::entries().size(), 1) << "one entry per class";
    ScreenCatalogue::remove<MessageScreen>();
    EXPECT_FALSE(ScreenCatalogue::has<MessageScreen>());
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(501), nullptr);
}

TEST_F(CatalogueTest, APageCodeOpensItsScreenWhileItsConditionsHold)
{
    ScreenCatalogue::add<MessageScreen>({.pageCodes = {501}, .conditions = {ScreenCondition::featureSwitch()}});
    EXPECT_FALSE(ScreenCatalogue::entriesForPageCode(501).isEmpty());
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(501), nullptr) << "the feature switch is off";
    settings::showHiddenFunction.setValue(true);
    EXPECT_TRUE(isA<MessageScreen>(ScreenCatalogue::makeForPageCode(501)));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(999), nullptr);
}

TEST_F(CatalogueTest, OneCodeOfTwoScreensTakesTheFirstWhoseConditionsHold)
{
    // 507: a recharged account binds its phone; a QQ account without a phone binds it to QQ.
    ScreenCatalogue::add<PhoneBindScreen>({.pageCodes = {507}, .conditions = {ScreenCondition::on(settings::isRechargedAccount)}});
    ScreenCatalogue::add<QQBindScreen>({.pageCodes = {507},
                                        .presentation = ScreenPresentation::Present,
                                        .conditions = {ScreenCondition::off(settings::isRechargedAccount),
                                                       ScreenCondition::on(settings::qqLoginFlag),
                                                       ScreenCondition::empty(settings::mobile)}});
    const auto entries = ScreenCatalogue::entriesForPageCode(507);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].className, QStringLiteral("PhoneBindScreen")) << "in the order they were added";
    EXPECT_EQ(entries[1].className, QStringLiteral("QQBindScreen"));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(507), nullptr);
    settings::qqLoginFlag.setValue(true);
    const auto qq = ScreenCatalogue::makeForPageCode(507);
    ASSERT_TRUE(isA<QQBindScreen>(qq));
    EXPECT_EQ(ScreenCatalogue::presentationOf(*qq), ScreenPresentation::Present);
    settings::isRechargedAccount.setValue(true);
    const auto phone = ScreenCatalogue::makeForPageCode(507);
    ASSERT_TRUE(isA<PhoneBindScreen>(phone));
    EXPECT_EQ(ScreenCatalogue::presentationOf(*phone), ScreenPresentation::Push);
    EXPECT_EQ(ScreenCatalogue::presentationOf(ui::ViewController()), ScreenPresentation::Push) << "a class of no entry";
    settings::isRechargedAccount.setValue(false);
    settings::mobile.setValue(QStringLiteral("13800138000"));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(507), nullptr);
}

// A custom view a layout names registers itself, from the file that defines it, under its
// class's name: the screens' entries say nothing of it, and a screen made outside the
// catalogue (the call starter's) finds it as well.
TEST_F(CatalogueTest, ACustomViewIsKnownToTheLayoutLoaderWithoutAnEntry)
{
    const QString name = QStringLiteral("CatalogueTestBadge");
    EXPECT_TRUE(ui::LayoutLoader::isRegistered(name)) << "without any entry";
}

TEST_F(CatalogueTest, ALinkAnswersWhatIsOfferedWhenItIsAsked)
{
    EXPECT_FALSE(ScreenCatalogue::linked(doubler)) << "empty until offered";
    EXPECT_EQ(ScreenCatalogue::call(doubler, 21), 0) << "a call without an offer answers the empty value";
    ScreenCatalogue::offer(doubler, [](int x) { return 2 * x; });
    EXPECT_EQ(ScreenCatalogue::call(doubler, 21), 42);
    EXPECT_EQ(ScreenCatalogue::linked(doubler)(5), 10);
    // A new offer replaces the old; a withdrawn one answers nothing.
    ScreenCatalogue::offer(doubler, [](int x) { return 3 * x; });
    EXPECT_EQ(ScreenCatalogue::call(doubler, 2), 6);
    ScreenCatalogue::withdraw(doubler);
    EXPECT_FALSE(ScreenCatalogue::linked(doubler));
    ScreenCatalogue::offer(doubler, [](int x) { return 2 * x; });

    // A screen key: offered by the entry that is linked as it, withdrawn with the entry.
    const auto balance = [] { return ScreenCatalogue::make(balanceKey); };
    EXPECT_FALSE(ScreenCatalogue::has(balanceKey));
    EXPECT_EQ(balance(), nullptr);
    ScreenCatalogue::add<BalanceScreen>({.pageCodes = {504}, .linkedAs = balanceKey});
    EXPECT_TRUE(ScreenCatalogue::has(balanceKey));
    EXPECT_TRUE(isA<BalanceScreen>(balance()));
    EXPECT_EQ(ScreenCatalogue::offeredNames(), (QStringList{"catalogueTestBalance", "catalogueTestDoubler"}));
    ScreenCatalogue::remove<BalanceScreen>();
    EXPECT_FALSE(ScreenCatalogue::has(balanceKey));
    EXPECT_EQ(balance(), nullptr);

    // Every key declared in the program is known with its signature and who offers it, these
    // two among them.
    QMap<QString, OfferedBy> offerers;
    for (const ScreenCatalogue::DeclaredKey& key : ScreenCatalogue::declaredKeys())
        offerers.insert(key.name, key.offeredBy);
    EXPECT_EQ(offerers.value("catalogueTestDoubler", OfferedBy::Shell), OfferedBy::Group);
    EXPECT_TRUE(offerers.contains("catalogueTestBalance"));
    EXPECT_EQ(offerers.value("login", OfferedBy::Shell), OfferedBy::Group) << "the shell's screens, offered by groups";
    EXPECT_EQ(offerers.value("selectTab", OfferedBy::Group), OfferedBy::Shell) << "the shell's own services";

    ScreenCatalogue::clear();
    EXPECT_TRUE(ScreenCatalogue::offeredNames().isEmpty());
    EXPECT_TRUE(ScreenCatalogue::entries().isEmpty());
}
