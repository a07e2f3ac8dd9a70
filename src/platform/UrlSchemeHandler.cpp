/*
 * Makes a program the desktop's handler for a list of URL schemes by writing two text files: a
 * desktop entry in the user's data folder and default-handler lines in the user's mimeapps.list.
 * install() writes the entry first and stops if that fails, so no claim is added for an entry that
 * could not be written. It then asks defaultHandler() about each well-formed scheme and adds lines
 * just for the unclaimed ones, so repeating a successful install leaves the list alone.
 */
#include "platform/UrlSchemeHandler.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString schemeType(const QString& scheme) { return QStringLiteral("x-scheme-handler/") + scheme.toLower(); }

QString mimeappsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

// A file that cannot be opened reads as empty, so a missing mimeapps.list counts as one without
// claims.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates missing folders first. On failure the path is put before the reason; `error` may be
// null.
bool writeText(const QString& path, const QString& text, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (AtomicFile::write(path, text.toUtf8(), &why, 0644))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}

// A scheme is a letter followed by letters, digits, "+", "-" or "."; nothing else may reach
// the desktop entry's lines.
bool validScheme(const QString& scheme)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return re.match(scheme).hasMatch();
}

// Desktop-entry quoting of the program's path in an Exec line.
QString quotedProgram(const QString& program)
{
    QString q = program;
    // The backslash must go first, or it would double those just put before the other characters:
    // a$b becomes "a\$b".
    for (const char* c : {"\\", "\"", "`", "$"})
        q.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

namespace UrlSchemeHandler {

QString desktopEntry(const QString& program, const QStringList& schemes)
{
    QStringList types;
    for (const QString& s : schemes)
        if (validScheme(s))
            types << schemeType(s);
    // Both values go in with one arg() call, so a "%2" within the program's path stays as it is;
    // "%u" has no digit and is no placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pavo\n"
                          "Comment=Pavo 网络电话\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=false\n"
                          "Categories=Network;Telephony;\n"
                          "MimeType=%2;\n")
        .arg(quotedProgram(program), types.join(QLatin1Char(';')));
}

QString defaultHandler(const QString& scheme)
{
    const QString text = readText(mimeappsPath());
    bool inDefaults = false;
    // Lines outside the defaults section do not count. The first match wins, and of several
    // handlers the first: x-scheme-handler/pavo=a.desktop;b.desktop gives a.desktop.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inDefaults = line == QLatin1String("[Default Applications]");
        else if (inDefaults && line.startsWith(schemeType(scheme) + QLatin1Char('=')))
            return line.section(QLatin1Char('='), 1).section(QLatin1Char(';'), 0, 0);
    }
    return QString("");
}

bool install(const QString& program, const QStringList& schemes, QString* error)
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    if (!writeText(apps + QLatin1Char('/') + QLatin1String(kDesktopFileName), desktopEntry(program, schemes), error))
        return false;

    QStringList claims;
    for (const QString& s : schemes)
        if (validScheme(s) && defaultHandler(s).isEmpty())
            claims << schemeType(s) + QLatin1Char('=') + QLatin1String(kDesktopFileName);
    if (claims.isEmpty())
        return true;
    // Another program's claim is left as it is; ours go into the defaults section.
    QStringList lines = readText(mimeappsPath()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == QLatin1String("[Default Applications]"))
            at = i;
    if (at < 0) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("[Default Applications]");
        at = int(lines.size()) - 1;
    }
    for (int i = 0; i < claims.size(); ++i)
        lines.insert(at + 1 + i, claims[i]);
    return writeText(mimeappsPath(), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), error);
}

} // namespace UrlSchemeHandler
