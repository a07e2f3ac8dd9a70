/*
 * Passes usage events to one process-wide backend, which is made on first use and can be replaced
 * under the same mutex. The file backend turns each event into a single line and appends it; the
 * recording backend keeps events in two parallel lists. Each backend guards its own data with its
 * own mutex, so events may come from several threads.
 */
#include "platform/Analytics.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAnalytics, "pavo.analytics")

namespace {
std::mutex& installMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<Analytics>& installed()
{
    static std::shared_ptr<Analytics> a;
    return a;
}

QString oneLine(QString s)
{
    s.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
    return s;
}
} // namespace

Analytics& Analytics::shared()
{
    std::lock_guard lock(installMutex());
    auto& a = installed();
    // Also true after a null install, which is how the file backend comes back.
    if (!a)
        a = std::make_shared<FileAnalytics>();
    return *a;
}

void Analytics::install(std::shared_ptr<Analytics> analytics)
{
    std::lock_guard lock(installMutex());
    installed() = std::move(analytics);
}

void Analytics::event(const QString& eventId, const QString& label) { shared().logEvent(eventId, label); }

FileAnalytics::FileAnalytics(QString path) : path_(std::move(path))
{
    if (path_.isEmpty())
        path_ = QDir(Paths::dataDir()).filePath(QStringLiteral("analytics.log"));
}

void FileAnalytics::logEvent(const QString& eventId, const QString& label)
{
    if (eventId.isEmpty())
        return;
    QString line = Clock::shared().now().toString(Qt::ISODateWithMs) + '\t' + oneLine(eventId);
    if (!label.isEmpty())
        line += '\t' + oneLine(label);
    line += '\n';
    // Held over both open and write, so that lines from different threads do not mix. The file is
    // opened anew for each event; when that fails, the event is lost with a warning and the caller
    // is not told.
    std::lock_guard lock(mutex_);
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(lcAnalytics) << "cannot append to" << path_ << f.errorString();
        return;
    }
    f.write(line.toUtf8());
}

void RecordingAnalytics::logEvent(const QString& eventId, const QString& label)
{
    std::lock_guard lock(mutex_);
    // Both lists grow under one lock and so stay in step: id a with label b adds a to the ids and
    // a:b to the entries. Counting looks at the ids, so labels play no part.
    ids_.append(eventId);
    entries_.append(label.isEmpty() ? eventId : eventId + ':' + label);
}

QStringList RecordingAnalytics::events() const
{
    std::lock_guard lock(mutex_);
    return ids_;
}

QStringList RecordingAnalytics::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

int RecordingAnalytics::count(const QString& eventId) const
{
    std::lock_guard lock(mutex_);
    return int(ids_.count(eventId));
}

void RecordingAnalytics::clear()
{
    std::lock_guard lock(mutex_);
    ids_.clear();
    entries_.clear();
}
