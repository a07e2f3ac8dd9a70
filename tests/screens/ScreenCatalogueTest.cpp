// The screen catalogue as the program fills it: every page code of the packaged page table
// is answered by the router itself or by the entries of the groups' catalogue files, and no
// entry claims a code the table does not name; every link key is offered by a group; every
// class a packaged layout names is known to the layout loader, and every packaged layout
// belongs to a class the program knows; every entry makes a screen of its class, whose layout
// loads, and takes its view from a layout file or a loadView of its own.
#include "app/shell/ScreenCatalogue.h"
#include "platform/Resources.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutOwners.h"
#include "ui/TypeName.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <typeindex>

namespace {

// What the router answers itself, without a screen of the catalogue (512 and 513 are also
// web pages of the router: the tariff page when its address is set, help while the switch
// is on; their screens are the catalogue's).
const QMap<int, QString> kRouterCodes{
    {100, "tab 0"},   {200, "tab 1"},   {300, "tab 2"},   {400, "tab 3"},   {500, "the tab bar"},
    {600, "nothing"}, {650, "nothing"}, {534, "nothing"}, {535, "nothing"}, {518, "the share panel"},
    {402, "a web page"}, {505, "a web page"}, {524, "a web page"}, {528, "a web page"}, {536, "a web page"},
    {514, "the store's review page, outside"},
    {309, "none"}, {401, "none"}, {502, "none"}, {503, "none"}, {508, "none"}, {516, "none"}, {522, "none"},
    {523, "none"}, {526, "none"}, {529, "none"}, {531, "none"}, {532, "none"}, {533, "none"}, {538, "none"},
};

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

// The packaged layouts by file name, each file's document (empty when it does not read).
QMap<QString, QJsonObject> packagedLayouts()
{
    QMap<QString, QJsonObject> out;
    const QDir layouts(Resources::rootPath() + QStringLiteral("/layouts"));
    for (const QString& file : layouts.entryList({QStringLiteral("*.json")})) {
        QFile f(layouts.filePath(file));
        out.insert(file, f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject());
    }
    return out;
}

} // namespace

TEST_F(ScreenCatalogueTest, EveryPageCodeOfThePackagedTableIsAnsweredByTheRouterOrAnEntry)
{
    const QVariantMap table = Resources::propertyList(QStringLiteral("LocalPageInfo")).toMap();
    ASSERT_FALSE(table.isEmpty());
    QSet<int> tableCodes;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const int code = it.value().toList().value(0).toInt();
        tableCodes << code;
        SCOPED_TRACE("page key " + it.key().toStdString() + ", code " + std::to_string(code));
        const QList<ScreenEntry> entries = ScreenCatalogue::entriesForPageCode(code);
        if (kRouterCodes.contains(code))
            EXPECT_TRUE(entries.isEmpty()) << "the router answers it with " << kRouterCodes.value(code).toStdString();
        else
            EXPECT_FALSE(entries.isEmpty()) << "a code no screen of the catalogue answers";
    }
    // No entry claims a code the table does not name.
    for (const ScreenEntry& e : ScreenCatalogue::entries())
        for (int code : e.pageCodes)
            EXPECT_TRUE(tableCodes.contains(code)) << e.className.toStdString() << " claims page code " << code;
}

TEST_F(ScreenCatalogueTest, TheShellsScreensAndEveryLinkKeyAreOfferedByAGroup)
{
    const QStringList offered = ScreenCatalogue::offeredNames();
    QMap<QString, QString> signatures;
    for (const ScreenCatalogue::DeclaredKey& key : ScreenCatalogue::declaredKeys()) {
        SCOPED_TRACE(key.name.toStdString());
        EXPECT_TRUE(offered.contains(key.name)) << "declared, offered by no group";
        EXPECT_FALSE(signatures.contains(key.name) && signatures.value(key.name) != key.signature)
            << "one name, two keys of different signatures";
        signatures.insert(key.name, key.signature);
    }
    for (const char* shell : {"dialTab", "contactsTab", "rechargeTab", "moreTab", "login"})
        EXPECT_TRUE(signatures.contains(QString::fromLatin1(shell))) << shell;
}

TEST_F(ScreenCatalogueTest, EveryClassAPackagedLayoutNamesIsKnownToTheLoader)
{
    const QMap<QString, QJsonObject> layouts = packagedLayouts();
    ASSERT_FALSE(layouts.isEmpty());
    for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
        const QString& file = it.key();
        const QJsonObject& doc = it.value();
        ASSERT_FALSE(doc.isEmpty()) << file.toStdString();
        QSet<QString> classes;
        if (doc.contains("view"))
            viewClasses(doc.value("view"), &classes);
        for (const QJsonValue& v : doc.value("objects").toArray())
            viewClasses(v, &classes);
        for (const QString& name : classes)
            EXPECT_TRUE(ui::LayoutLoader::isRegistered(name)) << file.toStdString() << " names " << name.toStdString();
    }
}

// A layout's own class is a screen of the catalogue, a view class the loader knows, or an
// owner that registered it: a screen whose catalogue line is missing leaves its layout to
// nothing.
TEST_F(ScreenCatalogueTest, EveryPackagedLayoutBelongsToAClassTheProgramKnows)
{
    QSet<QString> screens;
    for (const ScreenEntry& e : ScreenCatalogue::entries())
        screens << e.className;
    const QMap<QString, QJsonObject> layouts = packagedLayouts();
    ASSERT_FALSE(layouts.isEmpty());
    for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
        const QString& file = it.key();
        const QString owner = it.value().value("class").toString();
        EXPECT_TRUE(screens.contains(owner) || ui::LayoutLoader::isRegistered(owner) || ui::isLayoutOwner(owner))
            << file.toStdString() << " belongs to " << (owner.isEmpty() ? std::string("no class") : owner.toStdString())
            << ", which is no screen of the catalogue, no view class and no registered layout owner";
    }
}

TEST_F(ScreenCatalogueTest, EveryEntryMakesAScreenOfItsClassWhoseLayoutLoads)
{
    const QList<ScreenEntry> entries = ScreenCatalogue::entries();
    ASSERT_FALSE(entries.isEmpty());
    for (const ScreenEntry& e : entries) {
        SCOPED_TRACE(e.className.toStdString());
        ASSERT_TRUE(e.factory);
        const auto screen = e.factory();
        ASSERT_TRUE(screen);
        EXPECT_EQ(ui::typeName(typeid(*screen)), e.className);
        EXPECT_TRUE(std::type_index(typeid(*screen)) == e.type);
        if (!screen->isViewLoaded())
            screen->loadView();
        EXPECT_TRUE(screen->layoutError().isEmpty()) << screen->layoutError().toStdString();
    }
}

// A screen whose layout file is missing would show an empty page and say nothing: every
// entry's screen takes its view from a layout (resources/layouts/<Class>.json, or the one it
// names) or builds it in a loadView of its own.
TEST_F(ScreenCatalogueTest, EveryEntryHasALayoutFileOrALoadViewOfItsOwn)
{
    for (const ScreenEntry& e : ScreenCatalogue::entries()) {
        const auto screen = e.factory();
        ASSERT_TRUE(screen) << e.className.toStdString();
        if (!screen->isViewLoaded())
            screen->loadView();
        EXPECT_FALSE(screen->plainForWantOfLayout())
            << e.className.toStdString() << ": no layout file (resources/layouts/" << e.className.toStdString()
            << ".json) and no loadView of its own: an empty page";
    }
}
