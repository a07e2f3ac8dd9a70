#pragma once

#include <QString>
#include <QStringList>

// Registers the client as the desktop's handler of its URL schemes (the wallet's return
// under the brand id, the client's own "adspace" links): a desktop entry whose Exec line
// takes the URL (%u), and the entry as the default handler of each scheme that has none
// yet in the user's mimeapps.list. A URL opened that way reaches the client as its
// command line, the same road as "pavo-client URL".
namespace UrlSchemeHandler {

inline constexpr char kDesktopFileName[] = "pavo-client.desktop";

// The desktop entry's text for `program` and `schemes`.
QString desktopEntry(const QString& program, const QStringList& schemes);
// Writes the entry into $XDG_DATA_HOME/applications and claims the schemes that no
// other program handles; false (and why) when a file could not be written.
bool install(const QString& program, const QStringList& schemes, QString* error = nullptr);
// The default handler that mimeapps.list names for a scheme ("" when none).
QString defaultHandler(const QString& scheme);

} // namespace UrlSchemeHandler
