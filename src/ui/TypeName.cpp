#include "ui/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace ui {

QString typeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type.name());
    std::free(demangled);
    // Template arguments are not part of the name a layout gives ("Screen<X>" stays whole).
    const qsizetype angle = name.indexOf(u'<');
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"), angle < 0 ? -1 : angle);
    return colons >= 0 ? name.mid(colons + 2) : name;
}

} // namespace ui
