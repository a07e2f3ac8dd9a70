#pragma once

#include "platform/Scheduler.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Keeps a dictionary file (DictionaryFile: one owner-only property list, replaced through a
// temporary file flushed to the disk and renamed over it) up to date. Each change hands over
// the whole dictionary and is on disk when write() returns, on the caller's thread: a crash or
// kill afterwards finds it there, and one during the write leaves the file as it was before
// or after it, never torn.
//
// A write the disk refuses (full, read-only, gone) loses nothing: the dictionary is held
// until a write of it, or of a later one, succeeds. It is tried again every kRetryMs on the
// Scheduler, at retry(), at flush() and when the writer is destroyed, so that it is on disk
// as soon as the disk takes it again. The process's failure notice hears of it once, when a
// file's writes start failing, and again only after one succeeded.
class DictionaryWriter {
public:
    // How often a held dictionary is tried again.
    static constexpr qint64 kRetryMs = 1000;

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

    // Every writer's failures, heard on the thread whose write failed. Null: none is told.
    static void setFailureNotice(FailureNotice notice);

    // Any thread; returns once the file holds `values`: true, or false when the disk refused
    // them (they are then held, see above). `generation` numbers the dictionaries handed
    // over, a later one higher: callers that copy their dictionary under a lock of their own
    // and write the copy after letting go of it may arrive out of order, and a copy older
    // than the one on disk (or held) is not written: the later one holds its changes, so
    // the call answers for that one.
    bool write(QVariantMap values, quint64 generation);
    // A dictionary later than every one handed over so far (callers that write in order).
    bool write(QVariantMap values);
    // Writes the held dictionary now, if there is one: true when nothing is held afterwards.
    bool retry();
    // retry(); false (and `error`) when the held dictionary still cannot be written.
    bool flush(QString* error = nullptr);
    // How many times the file was replaced.
    int writeCount() const;
    // Why the last write failed; empty after a write that succeeded.
    QString lastError() const;
    // A dictionary handed over is not on disk yet because its write failed.
    bool holdsUnsaved() const;

private:
    struct State;
    // Shared with the retry timer, which holds it weakly: a timer that fires after the
    // writer is gone finds nothing.
    std::shared_ptr<State> s_;
};
