#pragma once

#include "platform/SerialQueue.h"

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// Keeps a dictionary file (DictionaryFile: one owner-only property list, replaced through a
// temporary file flushed to the disk and renamed over it) up to date from a writer thread,
// so that whoever changes the dictionary never waits for the disk. Each change hands
// over the whole dictionary and returns at once; the writer puts the latest one it was
// handed on disk, and the changes handed over while it writes become one write. A crash or
// kill leaves the file as it was before a write or after it, never torn; what was handed
// over in the last moments before it may be missing. flush() waits until what was handed
// over is on disk; destroying the writer flushes. The writers living at one time share one
// thread (stores replaced by drivers and tests are kept, each with its writer: a thread each
// would pile up); each waits only for its own file.
class DictionaryWriter {
public:
    explicit DictionaryWriter(QString path);
    ~DictionaryWriter();
    DictionaryWriter(const DictionaryWriter&) = delete;
    DictionaryWriter& operator=(const DictionaryWriter&) = delete;

    // Any thread; returns at once.
    void write(QVariantMap values);
    // Waits until the last dictionary handed over has been written; false (and `error`)
    // when that write failed.
    bool flush(QString* error = nullptr);
    // How many times the file was replaced.
    int writeCount() const;
    // Why the last write failed; empty after a write that succeeded.
    QString lastError() const;
    // The thread the file is written on (shared by the living writers): work posted to it
    // runs between writes.
    SerialQueue& queue() { return *queue_; }

private:
    void drain();
    static std::shared_ptr<SerialQueue> sharedQueue();

    const QString path_;
    mutable std::mutex mutex_;
    std::condition_variable written_;
    std::optional<QVariantMap> pending_;
    quint64 handedOver_ = 0;  // dictionaries handed over so far
    quint64 finished_ = 0;    // the last of them whose write ended
    bool scheduled_ = false;  // a drain is posted or running: the writer must outlive it
    int writes_ = 0;
    QString lastError_;
    std::shared_ptr<SerialQueue> queue_;
};
