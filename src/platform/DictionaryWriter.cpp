#include "platform/DictionaryWriter.h"

#include "platform/DictionaryFile.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDictionaryWriter, "pavo.settings.writer")

namespace {
std::mutex& noticeLock()
{
    static std::mutex lock;
    return lock;
}
DictionaryWriter::FailureNotice& installedNotice()
{
    static DictionaryWriter::FailureNotice notice;
    return notice;
}
} // namespace

struct DictionaryWriter::State : std::enable_shared_from_this<State> {
    State(QString p, FileWrite w) : path(std::move(p)), writeFile(std::move(w)) {}

    // Writes `values` under the lock, unless a later dictionary is on disk already or held
    // (then that one is written); tells a first failure after it.
    bool write(std::unique_lock<std::mutex>& lock, QVariantMap values, quint64 generation);
    void scheduleRetryLocked();

    const QString path;
    const FileWrite writeFile;
    mutable std::mutex mutex;
    // The latest dictionary whose write failed, until one of it or a later one succeeds.
    std::optional<QVariantMap> unsaved;
    quint64 unsavedGeneration = 0;
    quint64 savedGeneration = 0;   // of the dictionary on disk
    quint64 newestGeneration = 0;  // of every dictionary handed over
    int writes = 0;
    QString lastError;
    TimerId retryTimer = 0;
    Scheduler* retryScheduler = nullptr;
    quint64 retryRound = 0;  // the latest timer's; an older one that fires does nothing
};

bool DictionaryWriter::State::write(std::unique_lock<std::mutex>& lock, QVariantMap values, quint64 generation)
{
    // A copy that arrives after a later one never replaces it: the later one holds its changes.
    if (generation <= savedGeneration)
        return true;
    if (unsaved && unsavedGeneration > generation) {
        values = *unsaved;
        generation = unsavedGeneration;
    }
    newestGeneration = std::max(newestGeneration, generation);
    QString error;
    int code = 0;
    if (writeFile(path, values, &error, &code)) {
        ++writes;
        savedGeneration = generation;
        const bool recovered = !lastError.isEmpty();
        lastError.clear();
        unsaved.reset();  // what failed before was this dictionary or an older one
        if (recovered)
            qCInfo(lcDictionaryWriter).noquote() << path << "saved again";
        return true;
    }
    // Told once when the writes start failing, not at every retry while the disk refuses.
    const bool startedFailing = lastError.isEmpty();
    lastError = error;
    unsaved = std::move(values);
    unsavedGeneration = generation;
    scheduleRetryLocked();
    if (!startedFailing)
        return false;
    lock.unlock();
    qCWarning(lcDictionaryWriter).noquote() << "not saved (kept to try again):" << error;
    {
        FailureNotice notice;
        {
            std::lock_guard g(noticeLock());
            notice = installedNotice();
        }
        if (notice)
            notice({path, code, error});
    }
    lock.lock();
    return false;
}

void DictionaryWriter::State::scheduleRetryLocked()
{
    // A timer of a scheduler since replaced (a test's, a driver's) never fires: the retry
    // goes on the one in place now.
    if (retryTimer != 0 && retryScheduler == &Scheduler::shared())
        return;
    retryScheduler = &Scheduler::shared();
    const quint64 round = ++retryRound;
    retryTimer = retryScheduler->after(kRetryMs, [weak = weak_from_this(), round] {
        const std::shared_ptr<State> self = weak.lock();
        if (!self)
            return;
        std::unique_lock lock(self->mutex);
        if (self->retryRound != round)
            return;  // a timer left on a scheduler since replaced: another one is due
        self->retryTimer = 0;
        if (self->unsaved)
            self->write(lock, *self->unsaved, self->unsavedGeneration);
    });
}

void DictionaryWriter::setFailureNotice(FailureNotice notice)
{
    std::lock_guard g(noticeLock());
    installedNotice() = std::move(notice);
}

DictionaryWriter::DictionaryWriter(QString path, FileWrite writeFile)
    : s_(std::make_shared<State>(std::move(path), writeFile ? std::move(writeFile) : FileWrite(&DictionaryFile::write)))
{
}

DictionaryWriter::~DictionaryWriter()
{
    // The end of the writer is the last chance for a dictionary the disk refused so far.
    flush();
    std::lock_guard lock(s_->mutex);
    if (s_->retryTimer != 0 && s_->retryScheduler == &Scheduler::shared())
        s_->retryScheduler->cancel(s_->retryTimer);
    if (s_->unsaved)
        qCWarning(lcDictionaryWriter).noquote() << "not saved at the end:" << s_->lastError;
}

bool DictionaryWriter::write(QVariantMap values, quint64 generation)
{
    std::unique_lock lock(s_->mutex);
    return s_->write(lock, std::move(values), generation);
}

bool DictionaryWriter::write(QVariantMap values)
{
    std::unique_lock lock(s_->mutex);
    return s_->write(lock, std::move(values), s_->newestGeneration + 1);
}

bool DictionaryWriter::retry()
{
    std::unique_lock lock(s_->mutex);
    return !s_->unsaved || s_->write(lock, *s_->unsaved, s_->unsavedGeneration);
}

bool DictionaryWriter::flush(QString* error)
{
    const bool ok = retry();
    if (error)
        *error = lastError();
    return ok;
}

int DictionaryWriter::writeCount() const
{
    std::lock_guard lock(s_->mutex);
    return s_->writes;
}

QString DictionaryWriter::lastError() const
{
    std::lock_guard lock(s_->mutex);
    return s_->lastError;
}

bool DictionaryWriter::holdsUnsaved() const
{
    std::lock_guard lock(s_->mutex);
    return s_->unsaved.has_value();
}
