// The screen catalogue on its own: page codes under their entries' conditions, the
// not-built-yet entries, the registry seen by class name, the custom views, and the links
// between groups offered before or after they are asked for.
#include "app/shell/PavoScreenRegistry.h"
#include "app/shell/ScreenCatalogue.h"
#include "core/SettingKeys.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsStore.h"
#include "ui/LayoutLoader.h"
#include "ui/ViewBase.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A screen that knows the class it stands for.
class Named : public ui::ViewController {
public:
    explicit Named(QString name) : name_(std::move(name)) {}
    QString name() const { return name_; }

private:
    QString name_;
};

ScreenEntry::Factory named(const char* name)
{
    return [name] { return std::shared_ptr<ui::ViewController>(std::make_shared<Named>(QString::fromLatin1(name))); };
}

QString nameOf(const std::shared_ptr<ui::ViewController>& screen)
{
    const auto* named = dynamic_cast<const Named*>(screen.get());
    return named ? named->name() : QStringLiteral("(none)");
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SettingsStore::setStandard(std::make_shared<SettingsStore>(
            dir.filePath("settings.plist"), CredentialStore::createFileStore(dir.filePath("cred.plist"))));
        ScreenCatalogue::clear();
    }
    void TearDown() override
    {
        ScreenCatalogue::clear();
        SettingsStore::setStandard(nullptr);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CatalogueTest, APageCodeOpensItsScreenOnlyOnceBuiltAndWhileItsConditionsHold)
{
    // An entry the catalogue knows, not built (as a group lists it, without its factory).
    ScreenCatalogue::add({.className = QStringLiteral("MessageViewController"),
                          .pageCodes = {501},
                          .conditions = {ScreenCondition::featureSwitch()}});
    EXPECT_FALSE(ScreenCatalogue::entriesForPageCode(501).isEmpty());
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(501), nullptr);
    ScreenCatalogue::add({.className = QStringLiteral("MessageViewController"),
                          .pageCodes = {501},
                          .conditions = {ScreenCondition::featureSwitch()},
                          .factory = named("MessageViewController")});
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(501), nullptr) << "the feature switch is off";
    settings::showHiddenFunction.setValue(true);
    EXPECT_EQ(nameOf(ScreenCatalogue::makeForPageCode(501)), QStringLiteral("MessageViewController"));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(999), nullptr);
}

TEST_F(CatalogueTest, OneCodeOfTwoScreensTakesTheFirstWhoseConditionsHold)
{
    // 507: a recharged account binds its phone; a QQ account without a phone binds it to QQ.
    // The phone binding is listed (not built) before the QQ binding.
    ScreenCatalogue::add({.className = QStringLiteral("BindPhoneStepOneViewController"),
                          .pageCodes = {507},
                          .conditions = {ScreenCondition::on(settings::isRechargedAccount)}});
    ScreenCatalogue::add({.className = QStringLiteral("QQbindNumberViewController"),
                          .pageCodes = {507},
                          .presentation = ScreenPresentation::Present,
                          .conditions = {ScreenCondition::off(settings::isRechargedAccount),
                                         ScreenCondition::on(settings::qqLoginFlag), ScreenCondition::empty(settings::mobile)},
                          .factory = named("QQbindNumberViewController")});
    const auto entries = ScreenCatalogue::entriesForPageCode(507);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].className, QStringLiteral("BindPhoneStepOneViewController")) << "in the order they were added";
    EXPECT_EQ(entries[1].className, QStringLiteral("QQbindNumberViewController"));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(507), nullptr);
    settings::qqLoginFlag.setValue(true);
    EXPECT_EQ(nameOf(ScreenCatalogue::makeForPageCode(507)), QStringLiteral("QQbindNumberViewController"));
    EXPECT_EQ(ScreenCatalogue::presentationOf(QStringLiteral("QQbindNumberViewController")), ScreenPresentation::Present);
    // Recharged: the first entry holds, and while it is not built the code opens nothing.
    settings::isRechargedAccount.setValue(true);
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(507), nullptr);
    settings::isRechargedAccount.setValue(false);
    settings::mobile.setValue(QStringLiteral("13800138000"));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(507), nullptr);
}

TEST_F(CatalogueTest, TheRegistryByClassNameKeepsWhatTheCatalogueKnows)
{
    // An entry the catalogue knows, not built (as a group lists it, without its factory).
    ScreenCatalogue::add({.className = QStringLiteral("SignViewController"), .pageCodes = {521}});
    PavoScreenRegistry::registerScreen(QStringLiteral("SignViewController"), named("SignViewController"));
    EXPECT_TRUE(PavoScreenRegistry::hasScreen(QStringLiteral("SignViewController")));
    EXPECT_EQ(nameOf(ScreenCatalogue::makeForPageCode(521)), QStringLiteral("SignViewController"));
    PavoScreenRegistry::registerScreen(QStringLiteral("Elsewhere"), named("Elsewhere"));
    EXPECT_EQ(PavoScreenRegistry::registeredScreens(), (QStringList{"Elsewhere", "SignViewController"}));
    PavoScreenRegistry::registerScreen(QStringLiteral("SignViewController"), nullptr);
    EXPECT_FALSE(PavoScreenRegistry::hasScreen(QStringLiteral("SignViewController")));
    EXPECT_EQ(ScreenCatalogue::makeForPageCode(521), nullptr);
    EXPECT_EQ(PavoScreenRegistry::makeScreen(QStringLiteral("Nothing")), nullptr);
}

TEST_F(CatalogueTest, AnEntrysCustomViewsJoinTheLayoutLoader)
{
    const QString name = QStringLiteral("CatalogueTestBadge");
    ASSERT_FALSE(ui::LayoutLoader::isRegistered(name));
    ScreenCatalogue::add({.className = QStringLiteral("BadgeScreen"),
                          .factory = named("BadgeScreen"),
                          .customViews = {customView<ui::View>("CatalogueTestBadge")}});
    EXPECT_TRUE(ui::LayoutLoader::isRegistered(name));
}

TEST_F(CatalogueTest, ALinkIsFilledWhenItsOfferComesBeforeOrAfter)
{
    static std::function<int(int)> early, late, wrong;
    early = late = wrong = nullptr;
    ScreenCatalogue::link(QStringLiteral("Doubler"), early);
    EXPECT_FALSE(early) << "empty until offered";
    ScreenCatalogue::offer<int(int)>(QStringLiteral("Doubler"), [](int x) { return 2 * x; });
    ASSERT_TRUE(early);
    EXPECT_EQ(early(21), 42);
    ScreenCatalogue::link(QStringLiteral("Doubler"), late);
    ASSERT_TRUE(late);
    EXPECT_EQ(late(2), 4);

    static std::function<QString(int)> otherSignature;
    ScreenCatalogue::link(QStringLiteral("Doubler"), otherSignature);
    EXPECT_FALSE(otherSignature) << "a slot of another signature stays empty";

    const auto balance = ScreenCatalogue::screenLink(QStringLiteral("QueryBalanceViewController"));
    EXPECT_EQ(balance(), nullptr);
    ScreenCatalogue::add({.className = QStringLiteral("QueryBalanceViewController"),
                          .pageCodes = {504},
                          .factory = named("QueryBalanceViewController")});
    EXPECT_EQ(nameOf(balance()), QStringLiteral("QueryBalanceViewController"));
    EXPECT_EQ(ScreenCatalogue::askedNames(), (QStringList{"Doubler", "QueryBalanceViewController"}));
    EXPECT_EQ(ScreenCatalogue::askedSignature(QStringLiteral("QueryBalanceViewController")), QStringLiteral("screen"));
    EXPECT_EQ(ScreenCatalogue::offeredNames(), QStringList{"Doubler"});

    ScreenCatalogue::clear();
    EXPECT_TRUE(ScreenCatalogue::askedNames().isEmpty());
    EXPECT_TRUE(ScreenCatalogue::builtClasses().isEmpty());
    EXPECT_EQ(ScreenCatalogue::entries().size(), ScreenCatalogue::notBuiltYet().size());
}
