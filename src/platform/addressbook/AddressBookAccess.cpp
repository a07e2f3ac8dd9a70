/*
 * Keeps one authorization status for the whole process and settles an undetermined one by asking a
 * replaceable handler. The answer is stored as Authorized or Denied, so later requests reuse it
 * until the status is set again.
 */
#include "platform/addressbook/AddressBookAccess.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<AddressBookAuthorization> g_status{AddressBookAuthorization::Authorized};
std::mutex g_handlerMutex;
std::function<bool()> g_handler;
} // namespace

AddressBookAuthorization AddressBookAccess::authorizationStatus() { return g_status.load(); }

void AddressBookAccess::setAuthorizationStatus(AddressBookAuthorization status) { g_status.store(status); }

void AddressBookAccess::requestAccess(const std::function<void(bool granted)>& completion)
{
    const AddressBookAuthorization now = g_status.load();
    bool granted = now == AddressBookAuthorization::Authorized;
    if (now == AddressBookAuthorization::NotDetermined) {
        std::function<bool()> handler;
        {
            std::lock_guard lock(g_handlerMutex);
            // The handler is copied so that it runs without the lock held; it can then call
            // setRequestHandler itself without deadlocking.
            handler = g_handler;
        }
        granted = handler ? handler() : true;
        g_status.store(granted ? AddressBookAuthorization::Authorized : AddressBookAuthorization::Denied);
    }
    if (completion)
        completion(granted);
}

void AddressBookAccess::setRequestHandler(std::function<bool()> handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}
