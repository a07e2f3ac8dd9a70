#include "platform/DictionaryWriter.h"

#include "platform/DictionaryFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDictionaryWriter, "pavo.settings.writer")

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

DictionaryWriter::DictionaryWriter(QString path) : path_(std::move(path)), queue_(sharedQueue()) {}

DictionaryWriter::~DictionaryWriter()
{
    // The thread outlives this writer: its drain must have let go of it before it goes.
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return !scheduled_; });
}

void DictionaryWriter::write(QVariantMap values)
{
    std::lock_guard lock(mutex_);
    pending_ = std::move(values);
    ++handedOver_;
    if (scheduled_)
        return;  // the write under way takes this one up when it ends
    scheduled_ = true;
    queue_->post([this] { drain(); });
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
        const bool ok = DictionaryFile::write(path_, values, &error);
        if (!ok)
            qCWarning(lcDictionaryWriter).noquote() << "not saved:" << error;
        {
            std::lock_guard lock(mutex_);
            finished_ = generation;
            if (ok) {
                ++writes_;
                lastError_.clear();
            } else {
                lastError_ = error;
            }
        }
        written_.notify_all();
    }
}

bool DictionaryWriter::flush(QString* error)
{
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return finished_ == handedOver_; });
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
