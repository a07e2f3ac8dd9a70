#include "platform/DictionaryWriter.h"

#include "platform/DictionaryFile.h"

#include <QLoggingCategory>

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

std::shared_ptr<SerialQueue> DictionaryWriter::sharedQueue()
{
    // The first writer starts the thread, the last one to go ends it.
    static std::mutex lock;
    static std::weak_ptr<SerialQueue> living;
    std::lock_guard g(lock);
    std::shared_ptr<SerialQueue> queue = living.lock();
    if (!queue) {
        queue = std::make_shared<SerialQueue>(QStringLiteral("pavo-dict-write"));
        living = queue;
    }
    return queue;
}

void DictionaryWriter::setFailureNotice(FailureNotice notice)
{
    std::lock_guard g(noticeLock());
    installedNotice() = std::move(notice);
}

DictionaryWriter::DictionaryWriter(QString path, FileWrite writeFile)
    : path_(std::move(path)),
      writeFile_(writeFile ? std::move(writeFile) : FileWrite(&DictionaryFile::write)),
      queue_(sharedQueue())
{
}

DictionaryWriter::~DictionaryWriter()
{
    // The end of the writer is the last chance for a dictionary the disk refused so far.
    flush();
    // The thread outlives this writer: its drain must have let go of it before it goes.
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return !scheduled_; });
    if (unsaved_)
        qCWarning(lcDictionaryWriter).noquote() << "not saved at the end:" << lastError_;
}

void DictionaryWriter::write(QVariantMap values)
{
    std::lock_guard lock(mutex_);
    handOverLocked(std::move(values));
}

void DictionaryWriter::handOverLocked(QVariantMap values)
{
    pending_ = std::move(values);
    ++handedOver_;
    if (scheduled_)
        return;  // the write under way takes this one up when it ends
    scheduled_ = true;
    queue_->post([this] { drain(); });
}

void DictionaryWriter::retry()
{
    std::lock_guard lock(mutex_);
    if (!unsaved_ || finished_ != handedOver_)
        return;  // nothing refused, or a later write is on its way and decides
    handOverLocked(*unsaved_);
}

void DictionaryWriter::drain()
{
    for (;;) {
        QVariantMap values;
        quint64 generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (!pending_) {
                scheduled_ = false;
                // Under the lock: a writer waiting to be destroyed wakes only after the
                // drain is done with it.
                written_.notify_all();
                return;
            }
            values = std::move(*pending_);
            pending_.reset();
            generation = handedOver_;
        }
        QString error;
        int code = 0;
        const bool ok = writeFile_(path_, values, &error, &code);
        bool startedFailing = false;
        {
            std::lock_guard lock(mutex_);
            finished_ = generation;
            if (ok) {
                ++writes_;
                lastError_.clear();
                unsaved_.reset();  // what failed before was this dictionary or an older one
            } else {
                startedFailing = lastError_.isEmpty();
                lastError_ = error;
                unsaved_ = std::move(values);
            }
        }
        if (!ok) {
            qCWarning(lcDictionaryWriter).noquote() << "not saved (kept to try again):" << error;
            if (startedFailing) {
                FailureNotice notice;
                {
                    std::lock_guard g(noticeLock());
                    notice = installedNotice();
                }
                if (notice)
                    notice({path_, code, error});
            }
        }
        written_.notify_all();
    }
}

bool DictionaryWriter::flush(QString* error)
{
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return finished_ == handedOver_; });
    if (unsaved_) {
        // Once more: the disk may have room again.
        handOverLocked(*unsaved_);
        written_.wait(lock, [this] { return finished_ == handedOver_; });
    }
    if (error)
        *error = lastError_;
    return lastError_.isEmpty();
}

int DictionaryWriter::writeCount() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

QString DictionaryWriter::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool DictionaryWriter::holdsUnsaved() const
{
    std::lock_guard lock(mutex_);
    return unsaved_.has_value();
}
