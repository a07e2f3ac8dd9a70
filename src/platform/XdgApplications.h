#pragma once

#include <QString>
#include <QStringList>

// The desktop's programs for URL schemes, found the freedesktop.org way:
// the "x-scheme-handler/<scheme>" entries of the mimeapps.list files (the user's first,
// then the system's, in the order of XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME and
// XDG_DATA_DIRS), else a desktop entry that declares the type in its MimeType line; and
// the start of such a program with a URL through its Exec line, without a shell.
namespace XdgApplications {

struct Handler {
    QString id;    // the desktop-file id ("wallet.desktop")
    QString path;  // where the entry was found
    QStringList exec;  // the Exec line split into the program and its arguments
    bool isValid() const { return !exec.isEmpty(); }
};

// The program that opens URLs of `scheme`; invalid when none is registered (or its entry
// is hidden, has no Exec line or names a program that is not there).
Handler handlerFor(const QString& scheme);

// The Exec line's arguments with `url` in place of its field codes (%u, %U, %f, %F; the
// others are dropped, "%%" is "%"). A line without any of the URL codes gets the URL last.
QStringList commandLine(const Handler& handler, const QString& url);

// Splits an Exec value by its quoting rules; empty when the quoting is broken.
QStringList splitExec(const QString& exec);

// Whether web addresses can be opened at all on this desktop: the desktop's opener (xdg-open)
// is there and has a browser to hand them to (a program registered for http, $BROWSER, or
// one of the browsers it falls back to).
bool hasWebBrowser();

// Starts the scheme's program with `url`, detached; false (and why) when there is none or
// it could not be started.
bool openUrl(const QString& url, QString* error = nullptr);

} // namespace XdgApplications
