/*
 * Runs posted work in order on one thread per queue, and keeps a process-wide table of queues by
 * name. post() appends under the queue's lock and wakes run(), which calls each item with that
 * lock released, so work may itself post. Destruction blocks until the remaining work has run.
 */
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QHash>

#include <pthread.h>

namespace {

std::mutex& sharedLock()
{
    static std::mutex m;
    return m;
}

QHash<QString, SerialQueue*>& sharedQueues()
{
    static QHash<QString, SerialQueue*> queues;
    return queues;
}

void endSharedQueues()
{
    // Emptied under the lock but deleted after it: the destructors join threads whose last work
    // may call shared(), which would deadlock.
    QHash<QString, SerialQueue*> queues;
    {
        std::lock_guard g(sharedLock());
        queues.swap(sharedQueues());
    }
    qDeleteAll(queues);
}

} // namespace

SerialQueue& SerialQueue::shared(const QString& name)
{
    std::lock_guard g(sharedLock());
    SerialQueue*& queue = sharedQueues()[name];
    if (!queue) {
        // The lookup above already inserted a null entry, so size 1 means the table was empty
        // before.
        if (sharedQueues().size() == 1)
            qAddPostRoutine(endSharedQueues);
        queue = new SerialQueue(name);
    }
    return *queue;
}

SerialQueue::SerialQueue(QString name) : name_(std::move(name))
{
    thread_ = std::thread([this] { run(); });
    // Named for the debugger and top (at most 15 characters).
    pthread_setname_np(thread_.native_handle(), name_.left(15).toLatin1().constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard g(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard g(lock_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock g(lock_);
            wake_.wait(g, [this] { return stopping_ || !work_.empty(); });
            // Stopping alone does not end the loop: with two items left, both run first.
            if (work_.empty())
                return;
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
    }
}
