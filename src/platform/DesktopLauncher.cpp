/*
 * Writes a desktop entry, and an icon file if the launcher brings one, into the user's data
 * folders. install() checks the id, name, program and URL before it touches the disk, then writes
 * the icon and last the entry that points to it. Names and comments are made fit by escaping,
 * while the program and URL are refused if quotes alone would not do.
 */
#include "platform/DesktopLauncher.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The id becomes part of two file paths. It must start with a letter or digit, has no slash in its
// character set, and may not hold two dots in a row: "a.b" passes, "a..b" does not.
bool safeId(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$"));
    return re.match(id).hasMatch() && !id.contains(QLatin1String(".."));
}

// An argument that needs nothing but its quotes on an Exec line.
bool plainArgument(const QString& arg)
{
    if (arg.isEmpty())
        return false;
    // Spaces pass, because the quotes hold the argument together. A percent sign would start a
    // field code, so a URL containing %20 is refused.
    for (const QChar c : arg)
        if (c.category() == QChar::Other_Control || QStringLiteral("\\\"`$%").contains(c))
            return false;
    return true;
}

bool notLaunched(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

namespace DesktopLauncher {

QString escapedValue(const QString& value)
{
    QString out;
    // Only a space at the very start needs its escape, as readers of the format skip blanks after
    // the equals sign. Two spaces and "a" become "\s a".
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u' ' && i == 0)
            out += QLatin1String("\\s");
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

QString entryText(const Launcher& l, const QString& iconPath)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + escapedValue(l.name) + QLatin1Char('\n');
    if (!l.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapedValue(l.comment) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + escapedValue(iconPath) + QLatin1Char('\n');
    // Both values go in as they are, so the caller must have passed them through plainArgument()
    // first, as install() does. The two-argument form of arg() fills both places in one pass and
    // does not look for markers inside the inserted text.
    text += QStringLiteral("Exec=\"%1\" \"%2\"\n").arg(l.program, l.url);
    text += QStringLiteral("Terminal=false\nCategories=Network;Telephony;\n");
    return text;
}

bool install(const Launcher& l, QString* path, QString* error)
{
    if (!safeId(l.id))
        return notLaunched(error, QStringLiteral("not a launcher file name: %1").arg(l.id.left(40)));
    // Tested after escaping, so a name made only of dropped control characters counts as missing.
    if (escapedValue(l.name).trimmed().isEmpty())
        return notLaunched(error, QStringLiteral("a launcher without a name"));
    if (!plainArgument(l.program) || !QDir::isAbsolutePath(l.program))
        return notLaunched(error, QStringLiteral("the program's path cannot stand on an Exec line"));
    if (!plainArgument(l.url))
        return notLaunched(error, QStringLiteral("the URL cannot stand on an Exec line"));

    // Without a PNG the entry carries this icon name instead of a path, and the desktop looks it
    // up in its theme.
    QString iconPath = QStringLiteral("pavo-client");
    QString why;
    if (!l.iconPng.isEmpty()) {
        const QString folder = Paths::dataDir() + QStringLiteral("/launchers");
        if (!QDir().mkpath(folder))
            return notLaunched(error, folder + QStringLiteral(": cannot be made"));
        iconPath = folder + QLatin1Char('/') + l.id + QStringLiteral(".png");
        // The desktop reads the icon: readable by others, like the entry.
        if (!AtomicFile::write(iconPath, l.iconPng, &why, 0644))
            return notLaunched(error, iconPath + QStringLiteral(": ") + why);
    }
    const QString apps =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    if (!QDir().mkpath(apps))
        return notLaunched(error, apps + QStringLiteral(": cannot be made"));
    const QString entry = apps + QLatin1Char('/') + l.id + QStringLiteral(".desktop");
    if (!AtomicFile::write(entry, entryText(l, iconPath).toUtf8(), &why, 0644))
        return notLaunched(error, entry + QStringLiteral(": ") + why);
    // Set only on success; after a refusal the caller's string is unchanged.
    if (path)
        *path = entry;
    return true;
}

} // namespace DesktopLauncher
