/*
 * Delivers a notification in two stages: post() copies the matching entries out under the list's
 * mutex, then calls their handlers one by one with no lock held, so handlers may post, add or
 * remove. Removal takes entries off the list first, then marks each dead under its own lock and
 * waits for other threads to leave its handler. Shared ownership keeps an entry valid for a post
 * that copied it before its removal.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

struct NotificationCenter::Entry {
    const void* owner = nullptr;
    QString name;
    const void* object = nullptr;
    Handler handler;

    // Guarded by `lock`: whether the entry may still be called, and the threads now in it.
    std::mutex lock;
    std::condition_variable idle;
    bool alive = true;
    // Holds a thread's id once per call in progress, so twice when a handler posts a notification
    // that reaches itself again.
    std::vector<std::thread::id> running;
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const void* owner, const QString& name, Handler handler, const void* object)
{
    if (!owner || !handler)
        return;
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    std::lock_guard guard(mutex_);
    entries_.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* owner)
{
    removeWhere([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name)
{
    removeWhere([owner, &name](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match)
{
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard guard(mutex_);
        // The stable form keeps the remaining observers in the order they were added, which is the
        // order post() calls them in.
        auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                        [&](const std::shared_ptr<Entry>& e) { return !match(*e); });
        removed.assign(it, entries_.end());
        entries_.erase(it, entries_.end());
    }
    const auto self = std::this_thread::get_id();
    for (auto& e : removed) {
        std::unique_lock lk(e->lock);
        e->alive = false;
        // Wait until no other thread is inside this handler; our own thread may be (a
        // handler removing itself), which must not wait for itself.
        e->idle.wait(lk, [&] {
            return std::all_of(e->running.begin(), e->running.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& n)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard guard(mutex_);
        for (const auto& e : entries_) {
            if ((e->name.isEmpty() || e->name == n.name) && (!e->object || e->object == n.object))
                targets.push_back(e);
        }
    }
    const auto self = std::this_thread::get_id();
    for (auto& e : targets) {
        {
            std::lock_guard lk(e->lock);
            // The entry was removed after the targets were copied, perhaps by an earlier handler
            // of this same post.
            if (!e->alive)
                continue;
            e->running.push_back(self);
        }
        // Leaving is done by a destructor, so a handler that throws still takes its thread off the
        // list and wakes a waiting removal.
        struct Leave {
            Entry& e;
            std::thread::id self;
            ~Leave()
            {
                {
                    std::lock_guard lk(e.lock);
                    // Erases one occurrence only: when a nested call returns, the outer call on
                    // this thread must stay counted.
                    e.running.erase(std::find(e.running.begin(), e.running.end(), self));
                }
                e.idle.notify_all();
            }
        } leave{*e, self};
        e->handler(n);
    }
}

int NotificationCenter::observerCount() const
{
    std::lock_guard guard(mutex_);
    return int(entries_.size());
}
