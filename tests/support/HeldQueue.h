#pragma once
// A serial queue held busy while this lives: work posted to it meanwhile waits, so a test sees
// what the posting thread does (and does not do) before the queue's thread gets to it.
#include "platform/SerialQueue.h"

#include <future>

namespace pavo::test {

class HeldQueue {
public:
    explicit HeldQueue(SerialQueue& queue)
    {
        std::shared_future<void> released = release_.get_future().share();
        queue.post([released] { released.wait(); });
    }
    ~HeldQueue() { release_.set_value(); }
    HeldQueue(const HeldQueue&) = delete;
    HeldQueue& operator=(const HeldQueue&) = delete;

private:
    std::promise<void> release_;
};

} // namespace pavo::test
