#pragma once

#include <atomic>
#include <memory>

namespace lifetime {

// The base of every delegate and data-source interface: of the toolkit's views, of the
// shell's and the screens' views and of the services that answer a screen. Whoever keeps one
// (a table, an alert, a scroll view, a service...) keeps it in a Weak<T>, which reads null
// from the moment the delegate is destroyed: a view or a service that outlives its screen (an
// alert left up while the stack pops, a table whose screen went first, a reply that comes
// after the screen closed) never calls into a dead one.
//
// A screen's interfaces come after its screen base class in its list of bases, so that they
// read null before the screen's base class takes its views down.
class Referent {
public:
    Referent() = default;
    // A copy is another object with a life of its own.
    Referent(const Referent&) {}
    Referent& operator=(const Referent&) { return *this; }

protected:
    ~Referent()
    {
        if (alive_)
            alive_->store(false, std::memory_order_release);
    }

private:
    template <typename T>
    friend class Weak;
    const std::shared_ptr<std::atomic<bool>>& aliveToken() const
    {
        if (!alive_)
            alive_ = std::make_shared<std::atomic<bool>>(true);
        return alive_;
    }
    mutable std::shared_ptr<std::atomic<bool>> alive_;
};

// A pointer to a Referent that knows when it is gone. Reads and writes like the plain
// pointer it replaces (`if (delegate_) delegate_->...`, `delegate_ = d`).
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) { reset(p); }  // NOLINT: stands in for a plain pointer
    Weak& operator=(T* p)
    {
        reset(p);
        return *this;
    }

    T* get() const { return alive_ && alive_->load(std::memory_order_acquire) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }  // NOLINT: stands in for a plain pointer

private:
    void reset(T* p)
    {
        ptr_ = p;
        alive_ = p ? static_cast<const Referent*>(p)->aliveToken() : nullptr;
    }
    T* ptr_ = nullptr;
    std::shared_ptr<std::atomic<bool>> alive_;
};

} // namespace lifetime
