#include "platform/DictionaryWriter.h"

#include "platform/DictionaryFile.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDictionaryWriter, "pavo.settings.writer")

DictionaryWriter::DictionaryWriter(QString path, const QString& threadName)
    : path_(std::move(path)), queue_(std::make_unique<SerialQueue>(threadName))
{
}

DictionaryWriter::~DictionaryWriter()
{
    flush();
    queue_.reset();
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
