#pragma once

#include <functional>

enum class AddressBookAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Whether the client may use the address book. A desktop user owns the store, so access
// is granted unless a status is set (a settings switch, or a test of the refused path).
// The "prompt" of a not-determined status is a handler that answers grant or refuse.
class AddressBookAccess {
public:
    static AddressBookAuthorization authorizationStatus();
    static void setAuthorizationStatus(AddressBookAuthorization status);

    // Asks for access and calls `completion` with the answer on the calling thread, after
    // the status has been updated. A decided status answers at once without asking.
    static void requestAccess(const std::function<void(bool granted)>& completion);
    // The question put to the user; the default grants. Null restores the default.
    static void setRequestHandler(std::function<bool()> handler);
};
