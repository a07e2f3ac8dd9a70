#pragma once

#include <QByteArray>
#include <QString>

// A launcher on the desktop, the desktop's form of a handset's home-screen shortcut: a
// desktop entry in the user's applications folder ($XDG_DATA_HOME/applications) whose
// name and icon are the shortcut's, and whose Exec line starts the client with one URL (a
// running client takes it over). The icon is kept as a PNG beside the client's data
// ($XDG_DATA_HOME/pavo/launchers). Both files are replaced atomically.
namespace DesktopLauncher {

struct Launcher {
    QString id;        // the file's name without ".desktop": letters, digits, "-", "_", "."
    QString name;      // what the desktop shows
    QString comment;
    QByteArray iconPng;  // empty: the client's own icon name
    QString program;   // absolute path of the client
    QString url;       // the one argument
};

// The desktop entry's text: the name and comment with the escapes freedesktop.org's desktop
// entry format defines (other control characters dropped), the Exec line with its two
// arguments quoted.
QString entryText(const Launcher& launcher, const QString& iconPath);

// Writes the launcher; false (and why) when its id is not a safe file name, it has no name,
// or its program or URL is empty or holds a character that an Exec line would read as an
// escape, a field code or a line end (\ " ` $ % and control characters): nothing is written
// then. `path` receives the entry's path.
bool install(const Launcher& launcher, QString* path = nullptr, QString* error = nullptr);

// A string value as a desktop entry writes it: backslash, line ends and tab escaped, a
// leading space as "\s", other control characters dropped.
QString escapedValue(const QString& value);

} // namespace DesktopLauncher
