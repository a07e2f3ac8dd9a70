/*
 * Downloads ad pictures one after another on a worker thread, stores them in the ad folder and
 * tells observers. downloadWithUrl() checks and queues, run() moves one operation at a time into
 * running_, and handleDownload() fetches, saves and posts. queueLock_ guards the queue, running_,
 * generation_ and stopping_, while changed_ wakes both the worker and waitUntilIdle(). Cancelling
 * works by number: an operation carries the generation it was queued under, and a mismatch after
 * the fetch discards the picture.
 */
#include "core/PavoImageEngine.h"

#include "core/NotificationNames.h"
#include "core/SafeName.h"
#include "core/AdListInfoCenter.h"
#include "platform/HttpClient.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAdImage, "pavo.ad.image")

PavoImageEngine::PavoImageEngine()
{
    // Started in the constructor body, when the lock, queue and flags that run() uses are already
    // initialised.
    worker_ = std::thread([this] { run(); });
}

PavoImageEngine::~PavoImageEngine()
{
    stop();
}

void PavoImageEngine::stop()
{
    {
        std::lock_guard<std::mutex> g(queueLock_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    // A second call, such as the destructor's after an explicit stop(), finds nothing to join. The
    // download thread must not call this, since it would wait for itself.
    if (worker_.joinable())
        worker_.join();
}

bool PavoImageEngine::downloadWithUrl(const QString& url, const QString& key)
{
    if (url.isEmpty() || key.isEmpty() || key.contains("null"))
        return false;
    if (!SafeName::isSafe(key)) {
        qCWarning(lcAdImage) << "ad image key refused as a file name:" << key;
        return false;
    }
    if (!HttpClient::isAllowedScheme(QUrl(url))) {
        qCWarning(lcAdImage) << "ad image address refused:" << url;
        return false;
    }
    {
        std::lock_guard<std::mutex> g(queueLock_);
        if (stopping_ || (running_ && running_->downloadKey == key))
            return false;
        for (const DownloadOperation& op : queue_)
            if (op.downloadKey == key)
                return false;
        queue_.push_back(DownloadOperation{url, key, generation_});
    }
    changed_.notify_all();
    return true;
}

void PavoImageEngine::cancelAllDownload()
{
    std::lock_guard<std::mutex> g(queueLock_);
    queue_.clear();
    ++generation_;  // a running download sees it and saves nothing
    changed_.notify_all();
}

bool PavoImageEngine::saveDownloadWithKey(const QString& key, const QByteArray& data)
{
    if (!SafeName::isSafe(key))
        return false;
    const QString folder = AdListInfoCenter::adInfoFolder();
    QFileInfo fi(folder);
    if (fi.exists() && !fi.isDir())
        QFile::remove(folder);
    if (!QDir().mkpath(folder))
        return false;
    const QString path = folder + "/" + key;
    if (!AtomicFile::write(path, data))
        return false;
    // Recorded only after the write succeeded, so that no key is recorded for a picture that was
    // not written.
    AdListInfoCenter::recordImage(key, path);
    return true;
}

void PavoImageEngine::handleDownload(const QVariantMap& info)
{
    const QString url = info.value("url").toString();
    const QString key = info.value("urlkey").toString();
    const HttpResponse r = HttpClient::fetch(QUrl(url), kTimeoutMs, kDeadlineMs, kMaxImageBytes);
    if (r.failed() || r.body.isEmpty()) {
        if (r.failed())
            qCInfo(lcAdImage) << "ad image download failed:" << key << r.error;
        return;
    }
    bool saved = false;
    {
        // Held across the save, so that a list replacement (cancel, then delete) never
        // finds an image of the old list written after it.
        std::lock_guard<std::mutex> g(queueLock_);
        // For a download queued under generation 3, one cancel makes generation_ 4 and the picture
        // is dropped. The test of running_ also discards a fetch started outside run() while the
        // worker is idle.
        if (!running_ || running_->generation != generation_)
            return;
        saved = saveDownloadWithKey(key, r.body);
    }
    // Posted after the lock is released: an observer may call downloadWithUrl(), which takes the
    // same non-recursive lock.
    if (saved) {
        qCInfo(lcAdImage).noquote() << QString("---%1 的图片保存成功").arg(key);
        NotificationCenter::defaultCenter().post(notificationNames::adImageFinish, nullptr,
                                                 QVariantMap{{"imageData", r.body}, {"imageKey", key}});
    } else {
        qCWarning(lcAdImage).noquote() << QString("---%1 的图片保存失败").arg(key);
    }
}

void PavoImageEngine::run()
{
    for (;;) {
        DownloadOperation op;
        {
            std::unique_lock<std::mutex> g(queueLock_);
            changed_.wait(g, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            op = queue_.front();
            queue_.pop_front();
            // Set under the same lock as the pop, so a key leaving the queue is at once seen as
            // running by the duplicate check and by waitUntilIdle().
            running_ = op;
        }
        handleDownload(QVariantMap{{"url", op.downloadUrl}, {"urlkey", op.downloadKey}});
        {
            std::lock_guard<std::mutex> g(queueLock_);
            running_.reset();
        }
        changed_.notify_all();
    }
}

bool PavoImageEngine::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> g(queueLock_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                             [this] { return queue_.empty() && !running_; });
}
