#pragma once

#include <QString>

#include <typeinfo>

namespace ui {

// A class's own name as written in its declaration, without its namespaces
// ("DialViewController" for pavo's `DialViewController`, "TableView" for `ui::TableView`):
// the name a layout file and the logs give a screen or a view. Names come from the type,
// never from a string kept beside it.
QString typeName(const std::type_info& type);

template <typename T>
QString typeName()
{
    return typeName(typeid(T));
}

} // namespace ui
