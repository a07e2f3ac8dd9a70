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

namespace ui {

// The toolkit's own classes, by the names layout files use.
void registerBuiltinViewClasses()
{
    LayoutLoader::registerClass<View>("View");
    LayoutLoader::registerClass<Label>("Label");
    LayoutLoader::registerClass("Button", [] { return new Button(ButtonType::Custom); });
    LayoutLoader::registerClass("RoundedRectButton", [] { return new Button(ButtonType::RoundedRect); });
    LayoutLoader::registerClass<ImageView>("ImageView");
    LayoutLoader::registerClass<TextField>("TextField");
    LayoutLoader::registerClass<TextView>("TextView");
    LayoutLoader::registerClass<ScrollView>("ScrollView");
    LayoutLoader::registerClass("TableView", [] { return new TableView(TableStyle::Plain); });
    LayoutLoader::registerClass("GroupedTableView", [] { return new TableView(TableStyle::Grouped); });
    LayoutLoader::registerClass<PageControl>("PageControl");
    LayoutLoader::registerClass<ActivityIndicator>("ActivityIndicator");
    LayoutLoader::registerClass<DatePicker>("DatePicker");
    LayoutLoader::registerClass<WebView>("WebView");
    LayoutLoader::registerClass<Switch>("Switch");
    LayoutLoader::registerClass<SearchBar>("SearchBar");
    LayoutLoader::registerClass<Toolbar>("Toolbar");
}

} // namespace ui
