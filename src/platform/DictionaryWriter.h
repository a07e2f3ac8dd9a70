#pragma once

#include "platform/SerialQueue.h"

#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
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
//
// A write the disk refuses (full, read-only, gone) loses nothing: the dictionary is kept
// until a write of it, or of a later one, succeeds, and is tried again at retry(), at
// flush() and when the writer is destroyed. The process's failure notice hears of it once,
// when a file's writes start failing, and again only after one succeeded.
class DictionaryWriter {
public:
    // How a file's writes started failing.
    struct Failure {
        QString path;
        int code = 0;  // the system's error number (ENOSPC, EROFS, EACCES...); 0: not the disk
        QString error;
    };
    using FailureNotice = std::function<void(const Failure&)>;
    // Writes a file: false (with why, and the system's error number) when it could not.
    using FileWrite = std::function<bool(const QString& path, const QVariantMap& values, QString* error, int* code)>;

    // `writeFile` replaces DictionaryFile::write (tests give one that fails).
    explicit DictionaryWriter(QString path, FileWrite writeFile = {});
    ~DictionaryWriter();
    DictionaryWriter(const DictionaryWriter&) = delete;
    DictionaryWriter& operator=(const DictionaryWriter&) = delete;

    // Every writer's failures, heard on the writer thread. Null: none is told.
    static void setFailureNotice(FailureNotice notice);

    // Any thread; returns at once.
    void write(QVariantMap values);
    // Hands the dictionary whose write failed over again, unless a later one is on its way;
    // nothing when the file holds the last one. Any thread; returns at once.
    void retry();
    // Waits until the last dictionary handed over has been written, trying a failed write
    // once more; false (and `error`) when it still fails.
    bool flush(QString* error = nullptr);
    // How many times the file was replaced.
    int writeCount() const;
    // Why the last write failed; empty after a write that succeeded.
    QString lastError() const;
    // A dictionary handed over is not on disk yet because its write failed.
    bool holdsUnsaved() const;
    // The thread the file is written on (shared by the living writers): work posted to it
    // runs between writes.
    SerialQueue& queue() { return *queue_; }

private:
    void drain();
    void handOverLocked(QVariantMap values);
    static std::shared_ptr<SerialQueue> sharedQueue();

    const QString path_;
    const FileWrite writeFile_;
    mutable std::mutex mutex_;
    std::condition_variable written_;
    std::optional<QVariantMap> pending_;
    // The latest dictionary whose write failed, until one of it or a later one succeeds.
    std::optional<QVariantMap> unsaved_;
    quint64 handedOver_ = 0;  // dictionaries handed over so far
    quint64 finished_ = 0;    // the last of them whose write ended
    bool scheduled_ = false;  // a drain is posted or running: the writer must outlive it
    int writes_ = 0;
    QString lastError_;
    std::shared_ptr<SerialQueue> queue_;
};
