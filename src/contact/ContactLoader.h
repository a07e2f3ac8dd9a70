#pragma once

#include "contact/ContactSnapshot.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class AddressBook;

// Where a load spent its time, in milliseconds.
struct ContactLoadTimings {
    double readStore = 0;  // persons out of the address book
    double index = 0;      // nodes, index keys and name order
    double numberMap = 0;  // the number-to-contact map
    double search = 0;     // both search engines (beside the number map)
    double total = 0;
};

// The contact engine's loader: a thread of its own that runs the engine's load once per
// request (requests made while a load runs give one more load after it), and the work
// of a load: the address book's persons as a complete ContactSnapshot.
class ContactLoader {
public:
    explicit ContactLoader(std::function<void()> load);
    ~ContactLoader();
    ContactLoader(const ContactLoader&) = delete;
    ContactLoader& operator=(const ContactLoader&) = delete;

    void request();
    // Blocks until no load is queued or running.
    void waitUntilIdle();
    // Ends the thread after the running load; also done on destruction.
    void stop();

    struct Built {
        std::shared_ptr<ContactSnapshot> snapshot;  // all but the common contacts
        QVariantMap callBackRecord;                 // the call-back contact, when found
        ContactLoadTimings timings;                 // total: up to the end of the build
    };
    // Reads the persons and builds nodes, index, number map and both search engines
    // (these on threads of their own, beside the number map). searchStarting is called
    // when the engines start. The clock runs from the start of the load.
    static Built build(const AddressBook& book, const QString& callBackName, const QElapsedTimer& clock,
                       const std::function<void()>& searchStarting);

private:
    void threadMain();

    std::function<void()> load_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool requested_ = false;
    bool loading_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
