// Incoming subscriptions: the SUBSCRIBE is reported, its 2xx creates the dialog in which
// NOTIFYs are sent.
#include "engine/sip/sip_stack_internal.h"

#include <osipparser2/osip_parser.h>

#include <cstring>

namespace {

// Tells a request inside an existing dialog from one that opens a dialog; a tag parameter without
// a value counts as no tag.
bool has_to_tag(const osip_message_t* msg)
{
    osip_generic_param_t* tag = nullptr;
    return msg->to != nullptr && osip_to_get_tag(msg->to, &tag) == 0 && tag != nullptr
           && tag->gvalue != nullptr;
}

// Takes the first header of that name; a missing header and one without a value both give an empty
// string.
std::string header_value(const osip_message_t* msg, const char* name)
{
    osip_header_t* h = nullptr;
    if (osip_message_header_get_byname(msg, name, 0, &h) >= 0 && h != nullptr && h->hvalue != nullptr)
        return h->hvalue;
    return {};
}

} // namespace

// Frees only the dialog; the struct itself belongs to its unique_ptr in the stack's list.
void subscription_free(sip_subscription* sub)
{
    if (sub->dialog != nullptr)
        osip_dialog_free(sub->dialog);
    sub->dialog = nullptr;
}

// A To tag means a refresh, which must match a known dialog or is answered 481; without one the
// SUBSCRIBE is reported as new.
void subscription_on_subscribe(sip_stack* s, osip_transaction_t* tr, osip_message_t* req)
{
    if (has_to_tag(req)) {
        for (auto& sub : s->subscriptions) {
            if (sub->dialog != nullptr && sip_dialog_matches_request(sub->dialog, req)) {
                osip_dialog_update_osip_cseq_as_uas(sub->dialog, req);
                sip_event* ev = stack_new_event(s, SIP_EVENT_IN_SUBSCRIPTION_REFRESH, req, nullptr);
                ev->tid = tr->transactionid;
                ev->nid = sub->nid;
                stack_push_event(s, ev);
                return;
            }
        }
        sip_answer_send(s, tr->transactionid, 481, nullptr);
        return;
    }
    sip_event* ev = stack_new_event(s, SIP_EVENT_IN_SUBSCRIPTION_NEW, req, nullptr);
    // No nid is set here: the subscription exists only once a 2xx has been sent.
    ev->tid = tr->transactionid;
    stack_push_event(s, ev);
}

int subscription_on_answer_sent(sip_stack* s, const osip_message_t* subscribe, osip_message_t* answer)
{
    auto sub = std::make_unique<sip_subscription>();
    // The dialog takes its local tag from the answer, so the answer must already carry its To tag.
    if (osip_dialog_init_as_uas(&sub->dialog, const_cast<osip_message_t*>(subscribe), answer) != 0)
        return -1;
    sub->nid = s->next_id++;
    sub->event = header_value(subscribe, "event");
    if (sub->event.empty())
        sub->event = "presence";
    // Copied first because the move below leaves `sub` null.
    int nid = sub->nid;
    s->subscriptions.push_back(std::move(sub));
    return nid;
}

int sip_notify_build(sip_stack* s, int nid, const char* state, osip_message_t** notify)
{
    if (s == nullptr || state == nullptr || notify == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_subscription* sub = stack_find_subscription(s, nid);
    // A `cseq` of 0 takes the dialog's next number.
    if (sub == nullptr || sip_message_build_in_dialog(s, sub->dialog, "NOTIFY", 0, notify) != 0)
        return -1;
    osip_message_set_header(*notify, "Event", sub->event.c_str());
    osip_message_set_header(*notify, "Subscription-State", state);
    return 0;
}

int sip_notify_send(sip_stack* s, int nid, osip_message_t* notify)
{
    if (s == nullptr || notify == nullptr)
        return -1;
    std::lock_guard guard(s->lock);
    sip_subscription* sub = stack_find_subscription(s, nid);
    if (sub == nullptr) {
        osip_message_free(notify);
        return -1;
    }
    // Read before sending, which gives `notify` away. Matching only the start lets
    // "terminated;reason=timeout" count too.
    const bool ending = header_value(notify, "subscription-state").rfind("terminated", 0) == 0;
    int tid = stack_send_request(s, notify, 0, 0, nid);
    // Runs even when the send returned -1, so after a terminating NOTIFY the nid is no longer
    // found.
    if (ending) {
        for (auto it = s->subscriptions.begin(); it != s->subscriptions.end(); ++it)
            if ((*it)->nid == nid) {
                subscription_free(it->get());
                s->subscriptions.erase(it);
                break;
            }
    }
    stack_execute(s);
    return tid;
}
