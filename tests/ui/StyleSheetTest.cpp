// The style sheet by name in layout files: its colours and type sizes, and the names it
// does not know refused with the file and the view.
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/StyleSheet.h"
#include "ui/Types.h"
#include "ui/ViewBase.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace ui;

// Loads layouts from JSON text with no window, and checks that the names in their properties turn
// into the colours and fonts that C++ code gets from the style sheet. Unknown names must stop the
// load with an error that says where they stood. The later tests leave the loader out and walk the
// sheet's own tables, so an entry added there is covered without a new test.
TEST(StyleSheet, LayoutsNameItsColoursAndTypeSizes)
{
    const LayoutLoader::Result r = LayoutLoader::loadJson(
        R"({"objects": [ {"class": "Label", "tag": 1, "frame": [0,0,100,20],
              "properties": {"textColor": "accent", "backgroundColor": "groupedBackground", "font": {"system": "body"}}},
            {"class": "Label", "tag": 2, "frame": [0,0,100,20],
              "properties": {"textColor": "secondaryText", "font": {"boldSystem": "title"}}},
            {"class": "Label", "tag": 3, "frame": [0,0,100,20],
              "properties": {"font": {"name": "STHeitiSC-Light", "size": "caption"}}} ]})",
        "Styled.json", nullptr);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.objects.size(), 3);
    auto* first = dynamic_cast<Label*>(r.objects[0]);
    auto* second = dynamic_cast<Label*>(r.objects[1]);
    auto* third = dynamic_cast<Label*>(r.objects[2]);
    // A failed cast gives null, so the test stops here before the lines below dereference the
    // labels.
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->textColor(), QColor(48, 119, 205));
    EXPECT_EQ(first->backgroundColor(), QColor(235, 235, 236));
    // The literal 15 pins the size of "body", as the colour numbers above pin theirs. The checks
    // below compare with the sheet's constants and follow any change to them.
    EXPECT_EQ(first->font().pointSizeF(), Font::system(15).pointSizeF());
    EXPECT_EQ(second->textColor(), style::secondaryText.color());
    EXPECT_EQ(second->font(), Font::boldSystem(style::typeTitle));
    EXPECT_EQ(third->font(), Font::named(QStringLiteral("STHeitiSC-Light"), style::typeCaption));
    qDeleteAll(r.objects);
}

TEST(StyleSheet, NamesItDoesNotKnowAreRefused)
{
    struct Case {
        const char* properties;
        const char* error;
    };
    const Case cases[] = {
        {R"({"textColor": "brandGreen"})", "Bad.json: view 'label (Label)': property 'textColor': unknown colour 'brandGreen'"},
        {R"({"font": {"system": "huge"}})", "Bad.json: view 'label (Label)': property 'font': wants a font"},
        {R"({"font": {"boldSystem": true}})", "Bad.json: view 'label (Label)': property 'font': wants a font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        // The case's properties are spliced into a layout with one label. Its outlet name and
        // class make up the 'label (Label)' that the expected errors quote.
        const QByteArray json = QByteArray(R"({"objects": [ {"class": "Label", "outlet": "label", "frame": [0,0,10,10], "properties": )") +
                                c.properties + "} ]}";
        struct Owner : LayoutOwner {
            Label* label = nullptr;
            void bindLayout(LayoutBindings& b) override { b.outlet("label", label); }
            QString layoutClassName() const override { return QStringLiteral("Bad"); }
        } owner;
        const LayoutLoader::Result r = LayoutLoader::loadJson(json, "Bad.json", &owner);
        EXPECT_FALSE(r.ok());
        // Only the start of the message is fixed, so the loader may add detail after it.
        EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.error))) << r.error.toStdString();
    }
}

TEST(StyleSheet, EveryColourAndTypeSizeIsFoundByItsName)
{
    for (const style::Colour& c : style::colours) {
        const auto found = style::colourNamed(QString::fromLatin1(c.name));
        // An assertion, not an expectation, because the next line dereferences the result.
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->color(), c.color());
    }
    for (const style::TypeSize& t : style::typeSizes)
        EXPECT_EQ(style::typeSizeNamed(QString::fromLatin1(t.name)), t.points) << t.name;
    EXPECT_FALSE(style::colourNamed(u"clear"));
    EXPECT_EQ(style::accent.withAlpha(36), QColor(48, 119, 205, 36));
    // A screen's opacity and a painter's alpha of one value are one colour.
    EXPECT_EQ(style::black.withOpacity(0.8), style::black.withAlpha(204));
    // The divisor is a double on purpose: 90 / 255 in integers would be 0 and ask for a fully
    // transparent black.
    EXPECT_EQ(style::black.withOpacity(90 / 255.0), style::black.withAlpha(90));
}

// A colour is a role with one name: two names for one value would let them drift apart.
TEST(StyleSheet, NoTwoColoursShareAValue)
{
    // Keyed by the value with its alpha, so two colours that differ only in opacity count as
    // different.
    QHash<QRgb, QString> seen;
    for (const style::Colour& c : style::colours) {
        const QRgb value = c.color().rgba();
        EXPECT_FALSE(seen.contains(value)) << c.name << " has the value of " << seen.value(value).toStdString();
        seen.insert(value, QString::fromLatin1(c.name));
    }
    // An opacity as a fraction gives what the toolkit's rgb() gives.
    EXPECT_EQ(style::black.withOpacity(0.4), ui::rgb(0, 0, 0, 0.4));
    // 0.8 of 255 is 204, the alpha that the test above asks for directly.
    EXPECT_EQ(style::black.withOpacity(0.8), ui::rgb(0, 0, 0, 0.8));
}
