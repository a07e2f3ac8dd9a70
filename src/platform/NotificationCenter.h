#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A named notification: the poster's object (may be null) and a dictionary of details.
struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// The process-wide notification centre. Delivery is synchronous, on the posting thread,
// in the order observers were added. It is safe to post, add and remove from any thread;
// once removeObserver() returns, the removed handler is not running on another thread and
// is never called again (a handler may remove itself, or others, while it runs).
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observe `name` (every name when empty) from `object` (any poster when null) on behalf
    // of `owner`, the key by which the observer is later removed.
    void addObserver(const void* owner, const QString& name, Handler handler, const void* object = nullptr);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    int observerCount() const;

private:
    struct Entry;
    void removeWhere(const std::function<bool(const Entry&)>& match);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};
