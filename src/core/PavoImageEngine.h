#pragma once

#include "core/DownloadOperation.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// The ad image downloader: one download at a time on a thread of its own. A download
// whose key equals one still queued or running is dropped. Saved images are announced
// with "kNotificationAdImageFinish" on the download thread.
class PavoImageEngine {
public:
    static constexpr int kTimeoutMs = 30000;
    static constexpr int kDeadlineMs = 60000;
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

    PavoImageEngine();
    ~PavoImageEngine();
    PavoImageEngine(const PavoImageEngine&) = delete;
    PavoImageEngine& operator=(const PavoImageEngine&) = delete;

    // Queues a download; false when refused (empty, "null" in the key, a key that is no
    // safe file name, a scheme other than http and https) or dropped as a duplicate.
    bool downloadWithUrl(const QString& url, const QString& key);
    // Drops every queued download; a running one finishes its fetch but saves nothing.
    void cancelAllDownload();
    bool saveDownloadWithKey(const QString& key, const QByteArray& data);
    // The body of one download: {"url": address, "urlkey": key}.
    void handleDownload(const QVariantMap& info);

    // The facade's lock around list replacement and queuing.
    std::mutex& engineLock() { return engineLock_; }

    // Waits until nothing is queued or running (tests); false on time-out.
    bool waitUntilIdle(int timeoutMs);
    // Drops what is queued and ends the worker once a download under way has returned;
    // nothing is queued after it.
    void stop();

private:
    void run();

    std::mutex engineLock_;
    std::mutex queueLock_;
    std::condition_variable changed_;
    std::deque<DownloadOperation> queue_;
    std::optional<DownloadOperation> running_;
    quint64 generation_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};
