#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The application package's resources under resources/: property lists, the string
// table, data files, sounds and layouts. The folder is $PAVO_RESOURCES when set, else the
// source tree's resources folder the build was made from, else ../share/pavo/resources
// beside the program.
namespace Resources {

QString rootPath();
// Overrides the folder (tests that ship their own package).
void setRootPath(const QString& path);

// The path of "name.ext" in the package (searched in the root and its first-level
// folders), or a null QString when there is none.
QString pathForResource(const QString& name, const QString& ext);
QByteArray data(const QString& name, const QString& ext);

// A packaged property list ("OEMConfigure" reads OEMConfigure.plist); invalid when the
// file is missing or unreadable.
QVariant propertyList(const QString& name);

// The text of a string-table key; the key itself when the table has none (as the
// handset does), so a missing text shows up instead of vanishing.
QString localizedString(const QString& key);
// The same for a key written in the code: the one string-table helper that screens use
// (`using Resources::localized;` in a file, then `localized("tip")`).
QString localized(const char* key);

// Fills the "%@" placeholders of a template in order with `args`; nothing else in the
// template is interpreted, so server or table texts are never used as format strings.
QString fillTemplate(const QString& templ, const QStringList& args);

} // namespace Resources
