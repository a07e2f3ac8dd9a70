#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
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
}

} // namespace ui
