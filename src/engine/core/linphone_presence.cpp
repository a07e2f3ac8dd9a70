// What the core answers to presence, text messages and ENUM: the client drives none of
// them, but a peer can subscribe or send a MESSAGE, and a dialled "sip:" number runs an
// ENUM lookup. The lists a peer can grow are bounded.
#include "engine/core/linphone_core.h"

#include "engine/core/linphone_core_internal.h"
#include "engine/sip/sip_log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

// Handed to the child process, so that it runs with this process's environment.
extern char** environ;

namespace {

LinphoneCore* core_of(SalOp* op) { return static_cast<LinphoneCore*>(sal_get_user_pointer(op->sal)); }

std::string user_of(const char* address)
{
    LinphoneAddress* a = linphone_address_new(address);
    std::string u = text_of(linphone_address_get_username(a));
    linphone_address_destroy(a);
    return u;
}

// The PIDF document of a presence status.
std::string pidf_document(const std::string& entity, const std::string& contact, int status)
{
    // Only 0 and 9 read as closed; a status the switch below does not know still counts as open.
    std::string basic = status == 0 || status == 9 ? "closed" : "open";
    std::string activity;
    switch (status) {
    case 2:
    case 7: activity = "<rpid:busy/>"; break;
    case 3: activity = "<rpid:in-transit/>"; break;
    case 4:
    case 8: activity = "<rpid:away/>"; break;
    case 5: activity = "<rpid:on-the-phone/>"; break;
    case 6: activity = "<rpid:meal/>"; break;
    default: break;
    }
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                      "xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\" "
                      "xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" entity=\"" + entity + "\">\n"
                      "<tuple id=\"sg89ae\">\n<status><basic>" + basic + "</basic></status>\n"
                      "<contact priority=\"0.8\">" + contact + "</contact>\n</tuple>\n";
    // The person element is written only for a status with an activity. Status 1 gives an open
    // tuple and nothing more, while status 6 gives open, the meal activity and the lunch note.
    if (!activity.empty()) {
        doc += "<dm:person id=\"78787878\">\n<rpid:activities>" + activity + "</rpid:activities>\n";
        if (status == 6)
            doc += "<dm:note>Out to lunch</dm:note>\n";
        doc += "</dm:person>\n";
    }
    doc += "</presence>\n";
    return doc;
}

// Runs the host tool and collects its standard output. True means that it exited with 0, not that
// the answer holds a usable record; the caller looks for that.
bool host_naptr(const char* domain, std::string* out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The domain is built from digits only and passed as one argument, never to a shell.
    char* const argv[] = {const_cast<char*>("host"), const_cast<char*>("-t"), const_cast<char*>("naptr"),
                          const_cast<char*>(domain), nullptr};
    pid_t pid = -1;
    // Returns an error number instead of setting errno. On failure there is no child to wait for,
    // so only the pipe is left to close.
    int rc = posix_spawnp(&pid, "host", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading: while it is open, read() would never
    // report the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buf[4096];
    size_t used = 0;
    ssize_t n;
    // One byte is kept back for the terminating zero, so at most 4095 bytes are taken. The loop
    // also ends at end of file or on a read error.
    while (used < sizeof buf - 1 && (n = read(fds[0], buf + used, sizeof buf - 1 - used)) > 0)
        used += static_cast<size_t>(n);
    // Closed before the wait, so that a child with more to say than the buffer holds gets a failed
    // write instead of blocking on a full pipe and hanging waitpid.
    close(fds[0]);
    buf[used] = 0;
    int status = 0;
    // Collects the child so that it does not remain as a zombie, and gives the exit status tested
    // next.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        sip_log(SIP_LOG_ERROR, "Host exited with %i error status.", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    *out = buf;
    return true;
}

bool default_enum_resolver(const char* domain, std::string* sip_address)
{
    std::string answer;
    if (!host_naptr(domain, &answer))
        return false;
    size_t p = answer.find("sip:");
    if (p == std::string::npos) {
        sip_log(SIP_LOG_ERROR, "No sip address found in dns naptr answer.");
        return false;
    }
    size_t end = answer.find('!', p);
    if (end == std::string::npos) {
        sip_log(SIP_LOG_ERROR, "Parse error in enum_lookup().");
        return false;
    }
    *sip_address = answer.substr(p, end - p);
    return true;
}

std::mutex g_enum_lock;
linphone_enum_resolver g_enum_resolver = default_enum_resolver;

} // namespace

void linphone_core_set_enum_resolver(linphone_enum_resolver resolver)
{
    std::lock_guard g(g_enum_lock);
    // Null brings back the built-in resolver, so the pointer is never null when a lookup calls it.
    g_enum_resolver = resolver != nullptr ? resolver : default_enum_resolver;
}

std::string linphone_enum_domain(const char* number)
{
    std::string domain;
    // Walks backwards because ENUM names put the last digit first, and skips anything that is not
    // a digit: "+49 123" becomes 3.2.1.9.4.e164.arpa. A number without digits leaves just the
    // suffix.
    for (const char* p = number + strlen(number); p != number;) {
        --p;
        if (isdigit(static_cast<unsigned char>(*p))) {
            domain += *p;
            domain += '.';
        }
    }
    domain += "e164.arpa";
    return domain;
}

bool linphone_enum_lookup(const char* digits, std::string* sip_address)
{
    std::string domain = linphone_enum_domain(digits);
    sip_log(SIP_LOG_MESSAGE, "enum domain for %s is %s", digits, domain.c_str());
    linphone_enum_resolver resolver;
    {
        // Only the copy is made under the lock. The resolver may wait on a child process and the
        // network, and must not hold up a thread that sets another one.
        std::lock_guard g(g_enum_lock);
        resolver = g_enum_resolver;
    }
    return resolver(domain.c_str(), sip_address);
}

// Reaches friends with an open incoming subscription; those in the subscribers list are not told.
void linphone_core_notify_all_friends(LinphoneCore* lc, int status)
{
    sip_log(SIP_LOG_MESSAGE, "Notifying all friends that we are in status %i", status);
    for (LinphoneFriend* f : lc->friends)
        if (f->insub != nullptr)
            sal_notify_presence(f->insub, "active", "application/pidf+xml",
                                pidf_document(f->uri, f->uri, status).c_str());
}

namespace {

// Ends an incoming subscription as a watcher expects: a last NOTIFY that says so, with
// the document of someone offline.
void close_incoming_subscription(LinphoneFriend* f)
{
    // The order matters: the last NOTIFY needs the operation, which is released next, and the
    // pointer is then cleared so that nothing notifies or releases it again. The caller makes sure
    // that insub is not null.
    sal_notify_presence(f->insub, "terminated", "application/pidf+xml", pidf_document(f->uri, f->uri, 0).c_str());
    sal_op_release(f->insub);
    f->insub = nullptr;
}

} // namespace

void linphone_core_free_presence(LinphoneCore* lc)
{
    // Both lists own their entries, so each is deleted after its subscription is closed, and the
    // list is emptied so that no dangling pointer remains.
    for (auto* list : {&lc->friends, &lc->subscribers}) {
        for (LinphoneFriend* f : *list) {
            if (f->insub != nullptr)
                close_incoming_subscription(f);
            delete f;
        }
        list->clear();
    }
    for (LinphoneChatRoom* r : lc->chatrooms)
        delete r;
    lc->chatrooms.clear();
}

// Takes charge of the operation: it ends up stored as an entry's insub or is released on the way
// out. Friends are tried first, then users rejected before, then the size limit, and only then is
// a new subscriber made.
void linphone_core_on_subscribe_received(SalOp* op, const char* from)
{
    LinphoneCore* lc = core_of(op);
    sip_log(SIP_LOG_MESSAGE, "Receiving new subscription from %s.", from);
    std::string user = user_of(from);
    for (LinphoneFriend* f : lc->friends) {
        if (user_of(f->uri.c_str()) == user) {
            // Accepted before the earlier subscription is released, so a failed accept leaves the
            // friend with the one that was there.
            if (sal_subscribe_accept(op) == 0) {
                if (f->insub != nullptr)
                    sal_op_release(f->insub);
                f->insub = op;
                return;
            }
            sal_op_release(op);
            return;
        }
    }
    for (LinphoneFriend* f : lc->subscribers) {
        // A policy of 1 marks a rejected user. The entry has to stay in the list for the refusal
        // to be remembered.
        if (user_of(f->uri.c_str()) == user && f->pol == 1) {
            sip_log(SIP_LOG_MESSAGE, "Rejecting %s because we already rejected it once.", from);
            sal_subscribe_decline(op, 401);
            sal_op_release(op);
            return;
        }
    }
    if (lc->subscribers.size() >= LINPHONE_MAX_SUBSCRIBERS) {
        // A peer must not grow this list without end.
        sip_log(SIP_LOG_WARNING, "Too many subscribers, refusing %s.", from);
        sal_subscribe_decline(op, 503);
        sal_op_release(op);
        return;
    }
    if (lc->default_proxy != nullptr && lc->default_proxy->op != nullptr)
        op->contact = lc->default_proxy->op->contact;
    // The entry is created only after the accept succeeded, so a failure leaves nothing to undo
    // but the operation.
    if (sal_subscribe_accept(op) != 0) {
        sal_op_release(op);
        return;
    }
    auto* f = new LinphoneFriend;
    f->uri = from;
    f->insub = op;
    f->pol = 2;
    // Listed before the application is told, so the entry it receives already belongs to the core,
    // which deletes it when the subscription closes.
    lc->subscribers.push_back(f);
    if (lc->vtable.on_subscription_request)
        lc->vtable.on_subscription_request(lc, f, from);
}

void linphone_core_on_subscribe_closed(SalOp* op, const char* /*from*/)
{
    LinphoneCore* lc = core_of(op);
    for (auto* list : {&lc->friends, &lc->subscribers}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            // Matched by the operation itself, not by address: an operation already replaced by a
            // newer subscription finds no entry and changes nothing.
            if ((*it)->insub != op)
                continue;
            close_incoming_subscription(*it);
            // A friend outlives its subscription and only loses insub; a subscriber exists for the
            // subscription alone and goes with it. Erasing invalidates the iterator, which is why
            // the function returns straight after.
            if (list == &lc->subscribers) {
                delete *it;
                list->erase(it);
            }
            return;
        }
    }
}

void linphone_core_on_text_received(Sal* sal, const char* from, const char* text)
{
    auto* lc = static_cast<LinphoneCore*>(sal_get_user_pointer(sal));
    std::string user = user_of(from);
    LinphoneChatRoom* room = nullptr;
    // Rooms are keyed by username alone, so messages from one user at two domains share a room,
    // and its peer stays the address that wrote first.
    for (LinphoneChatRoom* r : lc->chatrooms)
        if (r->peer_user == user)
            room = r;
    if (room == nullptr) {
        if (lc->chatrooms.size() >= LINPHONE_MAX_CHAT_ROOMS) {
            // The oldest room gives way: a peer must not grow this list without end.
            delete lc->chatrooms.front();
            // New rooms are added at the back, so the front is the one created first, even if it
            // was used a moment ago. Its pointer is dead from here on, including any the
            // application kept from an earlier message.
            lc->chatrooms.erase(lc->chatrooms.begin());
        }
        room = new LinphoneChatRoom;
        room->peer = from;
        room->peer_user = user;
        lc->chatrooms.push_back(room);
    }
    if (lc->vtable.on_text_message)
        lc->vtable.on_text_message(lc, room, from, text);
}
