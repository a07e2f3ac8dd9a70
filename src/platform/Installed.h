#pragma once

#include <functional>
#include <memory>
#include <mutex>

// The process-wide instance behind one of the platform's interfaces (the clock, the
// scheduler, the sound player...): made from its default on first use, replaced by tests
// or by a client with its own, and back to the default after installing null.
template <typename T>
class Installed {
public:
    explicit Installed(std::function<std::shared_ptr<T>()> makeDefault) : makeDefault_(std::move(makeDefault)) {}

    T& get()
    {
        std::lock_guard lk(mutex_);
        if (!instance_)
            instance_ = makeDefault_();
        return *instance_;
    }

    void install(std::shared_ptr<T> instance)
    {
        std::lock_guard lk(mutex_);
        instance_ = std::move(instance);
    }

    // Installs `instance` and hands back the one it replaces (null when none was made yet),
    // for a caller that must decide when that one may go.
    std::shared_ptr<T> exchange(std::shared_ptr<T> instance)
    {
        std::lock_guard lk(mutex_);
        std::swap(instance_, instance);
        return instance;
    }

private:
    std::function<std::shared_ptr<T>()> makeDefault_;
    std::mutex mutex_;
    std::shared_ptr<T> instance_;
};
