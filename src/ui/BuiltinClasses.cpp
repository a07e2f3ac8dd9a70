#include "ui/ActivityIndicator.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/PageControl.h"
#include "ui/WebView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/SearchBar.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/LayoutLoader.h"
#include "ui/TypeName.h"

namespace ui {

namespace {
// A toolkit class under its own name, taken from its type.
template <typename T>
void byType()
{
    LayoutLoader::registerClass<T>(typeName<T>());
}
} // namespace

// The toolkit's own classes, by the names layout files use: each class under its own name,
// and two kinds of a class by a name of their own.
void registerBuiltinViewClasses()
{
    byType<View>();
    byType<Label>();
    LayoutLoader::registerClass(typeName<Button>(), [] { return new Button(ButtonType::Custom); });
    LayoutLoader::registerClass("RoundedRectButton", [] { return new Button(ButtonType::RoundedRect); });
    byType<ImageView>();
    byType<TextField>();
    byType<TextView>();
    byType<ScrollView>();
    LayoutLoader::registerClass(typeName<TableView>(), [] { return new TableView(TableStyle::Plain); });
    LayoutLoader::registerClass("GroupedTableView", [] { return new TableView(TableStyle::Grouped); });
    byType<PageControl>();
    byType<ActivityIndicator>();
    byType<DatePicker>();
    byType<WebView>();
    byType<Switch>();
    byType<SearchBar>();
    byType<Toolbar>();
}

} // namespace ui
