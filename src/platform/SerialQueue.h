#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs work one item at a time, in the order posted: for work that
// must not hold the main thread (decoding a picture, writing an address book). Destroying
// the queue runs what was posted before and joins the thread.
class SerialQueue {
public:
    explicit SerialQueue(QString name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // A process-wide queue of that name, made when first asked for and ended (after the work
    // posted to it) before the application object goes. Any thread.
    static SerialQueue& shared(const QString& name);

    void post(std::function<void()> work);
    // Whether the calling thread is the queue's.
    bool isCurrent() const;

private:
    void run();

    QString name_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};
