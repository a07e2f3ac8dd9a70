#pragma once

#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Work of a screen that must not hold the main thread (the backup document of 50,000
// contacts, their restore): it runs on the screens' worker thread, one piece at a time. What
// it tells of its progress (a fraction, 0 to 1, told again only when it has moved a
// percent) and its result reach the main thread while `owner` (the screen) lives:
//
//   ScreenWork::run<QString>(weak_from_this(),
//       [](const ScreenWork::Progress& progress) { return documentOf(progress); },
//       [this](double done) { box->setProgress(done); },
//       [this](QString document) { send(document); });
namespace ScreenWork {

using Progress = std::function<void(double fraction)>;

// The screens' worker thread.
inline SerialQueue& queue() { return SerialQueue::shared(QStringLiteral("pavo-screen-work")); }

template <typename Result>
void run(std::weak_ptr<const void> owner, std::function<Result(const Progress&)> work, Progress onProgress,
         std::function<void(Result)> then)
{
    queue().post([=] {
        auto told = std::make_shared<std::atomic<int>>(-1);
        const Progress progress = [=](double fraction) {
            const int percent = int(fraction * 100);
            if (!onProgress || told->exchange(percent) == percent)
                return;
            Scheduler::shared().runOnMain([=] {
                if (!owner.expired())
                    onProgress(fraction);
            });
        };
        Result result = work(progress);
        Scheduler::shared().runOnMain([=, result = std::move(result)]() mutable {
            if (!owner.expired())
                then(std::move(result));
        });
    });
}

// Lets go of `value` on the screens' worker: what a screen lets go of may hold the last
// references to a great deal (a whole address book's contacts after a restore wrote every
// one anew), and letting go of 50,000 contacts is work the main thread must not do.
template <typename T>
void releaseOffMain(T value)
{
    auto held = std::make_shared<T>(std::move(value));
    queue().post([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace ScreenWork
