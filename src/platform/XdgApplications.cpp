/*
 * Finds the installed program that handles a URL scheme and starts it with a URL, working from the
 * environment, the association files and the desktop entries, which are read afresh on each call.
 * A lookup walks the association files in order of precedence, then scans the entries themselves,
 * and both ways end in entryFor, which tests that the entry's program is there. A valid Handler
 * therefore has a non-empty exec whose first word was found when it was built, and openUrl builds
 * on that when it takes the first word of the command line.
 */
#include "platform/XdgApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace XdgApplications {

namespace {

// Relative and empty parts are dropped and the rest keep their order, which is their precedence:
// "/opt/share/::data" gives just "/opt/share".
QStringList envDirs(const char* name, const QString& fallback)
{
    QStringList out;
    for (const QString& d : qEnvironmentVariable(name, fallback).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    return out;
}

// Unset, empty and relative values all fail the absolute-path test and end at the home folder plus
// `fallback`, which must therefore start with a slash.
QString envDir(const char* name, const QString& fallback)
{
    const QString d = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(d) ? QDir::cleanPath(d) : QDir::homePath() + fallback;
}

// The folders of desktop entries: the user's first.
QStringList applicationDirs()
{
    QStringList dirs{envDir("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/applications")};
    for (const QString& d : envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

// The mimeapps.list files in the order they count.
QStringList mimeappsFiles()
{
    QStringList files{envDir("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/mimeapps.list")};
    for (const QString& d : envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : applicationDirs())
        files << d + QStringLiteral("/mimeapps.list");
    return files;
}

// The groups of a key file: group name -> key -> value (values with the string escapes
// \s \n \t \r \\ undone).
using KeyFile = QMap<QString, QMap<QString, QString>>;

// One pass from left to right, so a character made by an escape is not read again: two backslashes
// and an n give a backslash and an n, not a line break. A lone backslash at the end is kept.
QString unescapeDesktopValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != u'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar n = v[++i];
        switch (n.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += u'\\'; out += n; break;  // left for the Exec quoting
        }
    }
    return out;
}

// A file that cannot be opened gives an empty map, so callers treat a missing file like one
// without entries. A group that occurs twice is merged into one.
KeyFile readKeyFile(const QString& path)
{
    KeyFile groups;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without "=" or with nothing before it, and those ahead of the first group
        // header. The first "=" splits the line, so a value may hold more of them.
        if (eq <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        if (!groups[group].contains(key))  // the first of a repeated key counts
            groups[group][key] = unescapeDesktopValue(line.mid(eq + 1).trimmed());
    }
    return groups;
}

QString findProgram(const QString& program)
{
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

// The entry of a desktop-file id, if it can run.
Handler entryFor(const QString& id)
{
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QLatin1String(".desktop")))
        return {};
    for (const QString& dir : applicationDirs()) {
        const QString path = dir + u'/' + id;
        if (!QFileInfo::exists(path))
            continue;
        // The first entry of an id hides the others, even when it cannot run.
        const QMap<QString, QString> e = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
        if (e.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
            e.value(QStringLiteral("Type"), QStringLiteral("Application")) != QLatin1String("Application"))
            return {};
        const QString tryExec = e.value(QStringLiteral("TryExec"));
        if (!tryExec.isEmpty() && findProgram(tryExec).isEmpty())
            return {};
        // The second of two unescaping steps: `"\\$x"` in the file is `"\$x"` after readKeyFile
        // and becomes the argument `$x` here.
        const QStringList exec = splitExec(e.value(QStringLiteral("Exec")));
        if (exec.isEmpty() || findProgram(exec.first()).isEmpty())
            return {};
        return {id, path, exec};
    }
    return {};
}

QStringList listValue(const QString& v) { return v.split(u';', Qt::SkipEmptyParts); }

} // namespace

// Quoted and bare pieces that touch join into one argument: `a"b c"d` is `ab cd`. Blanks outside
// quotes end an argument, and a run of them adds none.
QStringList splitExec(const QString& exec)
{
    QStringList args;
    QString cur;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                cur += exec[++i];
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            // The quote alone opens an argument, so that `""` yields an empty one instead of
            // vanishing.
            quoted = inArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (inArg)
                args << cur;
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (quoted)
        return {};
    if (inArg)
        args << cur;
    return args;
}

Handler handlerFor(const QString& scheme)
{
    if (scheme.isEmpty())
        return {};
    const QString type = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    QStringList removed;
    for (const QString& file : mimeappsFiles()) {
        const KeyFile k = readKeyFile(file);
        for (const QString& id : listValue(k.value(QStringLiteral("Default Applications")).value(type)))
            if (const Handler h = entryFor(id); h.isValid() && !removed.contains(id))
                return h;
        for (const QString& id : listValue(k.value(QStringLiteral("Added Associations")).value(type)))
            if (const Handler h = entryFor(id); h.isValid() && !removed.contains(id))
                return h;
        // Added after this file's own lists were searched, so a removal hides the program from the
        // files of lower precedence and from the scan below, not from this file.
        removed += listValue(k.value(QStringLiteral("Removed Associations")).value(type));
    }
    // No association: an entry that declares the type (in a fixed order, the user's first).
    for (const QString& dir : applicationDirs()) {
        const QStringList ids = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& id : ids) {
            if (removed.contains(id))
                continue;
            const QMap<QString, QString> e = readKeyFile(dir + u'/' + id).value(QStringLiteral("Desktop Entry"));
            // entryFor settles on the first folder that has the id. Without the path comparison, a
            // system entry that declares the type would bring up the user's entry of the same id,
            // which may not declare it.
            if (listValue(e.value(QStringLiteral("MimeType"))).contains(type, Qt::CaseInsensitive))
                if (const Handler h = entryFor(id); h.isValid() && h.path == dir + u'/' + id)
                    return h;
        }
    }
    return {};
}

// With the URL x:1, the words `app`, `--open=%u`, `%i` become `app`, `--open=x:1`. Each word stays
// one argument, so blanks in the URL split nothing.
QStringList commandLine(const Handler& handler, const QString& url)
{
    QStringList out;
    bool placed = false;
    for (const QString& arg : handler.exec) {
        if (arg == QLatin1String("%U") || arg == QLatin1String("%F")) {
            out << url;
            placed = true;
            continue;
        }
        QString a;
        bool dropped = false;
        // Scans the word from the Exec line, not the text being built, so a percent escape in the
        // URL is not taken for a field code.
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                a += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (code == u'%') {
                a += u'%';
            } else if (code == u'u' || code == u'f' || code == u'U' || code == u'F') {
                a += url;
                placed = true;
            } else if (code == u'k') {
                a += handler.path;
            } else if (arg.size() == 2) {
                dropped = true;  // %i, %c and the deprecated codes standing alone
            }
        }
        if (!dropped)
            out << a;
    }
    if (!placed && !out.isEmpty())
        out << url;
    return out;
}

bool hasWebBrowser()
{
    if (findProgram(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // $BROWSER counts as soon as it is non-empty; the program it names is not looked up.
    if (handlerFor(QStringLiteral("http")).isValid() || !qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    // The browsers xdg-open tries when the desktop names none.
    for (const char* browser : {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser", "google-chrome",
                                "epiphany", "konqueror", "falkon", "www-browser", "links2", "elinks", "links", "lynx", "w3m"})
        if (!findProgram(QString::fromLatin1(browser)).isEmpty())
            return true;
    return false;
}

bool openUrl(const QString& url, QString* error)
{
    const QString scheme = url.section(u':', 0, 0);
    const Handler h = handlerFor(scheme);
    if (!h.isValid()) {
        if (error)
            *error = QStringLiteral("no program handles %1: addresses").arg(scheme);
        return false;
    }
    const QStringList cmd = commandLine(h, url);
    // Success means the process was started, not that it accepted the URL. `error` is written on
    // failure alone and may be null.
    if (!QProcess::startDetached(findProgram(cmd.first()), cmd.mid(1))) {
        if (error)
            *error = QStringLiteral("cannot start %1").arg(h.id);
        return false;
    }
    return true;
}

} // namespace XdgApplications
