/*
 * Holds layout class names in one function-local set, built on first use, so static registrations
 * may run in any order.
 */
#include "ui/LayoutOwners.h"

#include <QSet>

namespace ui {

namespace {
QSet<QString>& owners()
{
    static QSet<QString> o;
    return o;
}
} // namespace

void registerLayoutOwner(const QString& layoutClass) { owners().insert(layoutClass); }

bool isLayoutOwner(const QString& layoutClass) { return owners().contains(layoutClass); }

} // namespace ui
