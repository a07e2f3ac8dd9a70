#pragma once

#include "ui/TypeName.h"

#include <QString>

namespace ui {

// The owners of packaged layouts that are neither a screen of the catalogue nor a view class
// a layout names (a cell, a dialog's parts, a screen another screen makes): each registers
// the class its layout gives, from the file that defines it, so that a packaged layout that
// nothing loads is found.
void registerLayoutOwner(const QString& layoutClass);
bool isLayoutOwner(const QString& layoutClass);

} // namespace ui

// Registers the owner of a packaged layout by its type.
#define UI_REGISTER_LAYOUT_OWNER(Class) \
    static const bool ui_layout_owner_##Class = (::ui::registerLayoutOwner(::ui::typeName<Class>()), true)
