#pragma once

#include "platform/NotificationCenter.h"

#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <vector>

namespace pavo::test {

// Records the notifications of the given names as they are posted, from any thread.
//
//   pavo::test::NotificationLog refresh{{"CallRecordRefresh"}};
//   ... EXPECT_EQ(refresh.count(), 1);
class NotificationLog {
public:
    explicit NotificationLog(const QStringList& names)
    {
        for (const QString& n : names)
            NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) {
                std::lock_guard<std::mutex> g(lock_);
                seen_.push_back(note);
            });
    }
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    std::vector<Notification> all() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return seen_;
    }
    // How many were posted, of one name or (none named) of all.
    int count(const QString& name = QString()) const
    {
        std::lock_guard<std::mutex> g(lock_);
        int n = 0;
        for (const auto& s : seen_)
            n += name.isNull() || s.name == name;
        return n;
    }
    // The user info of the last one, of one name or (none named) of all; empty when none.
    QVariantMap last(const QString& name = QString()) const
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (name.isNull() || it->name == name)
                return it->userInfo;
        return {};
    }

private:
    mutable std::mutex lock_;
    std::vector<Notification> seen_;
};

} // namespace pavo::test
