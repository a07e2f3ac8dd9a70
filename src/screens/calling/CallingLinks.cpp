/*
 * Holds the one process-wide set of links and turns a call request into a node for the call
 * wrapper, unless the `initiatingCall` entry is set, which then takes the request instead.
 */
#include "screens/calling/CallingLinks.h"

#include "screens/calling/call/CallWrapper.h"

CallingLinks& CallingLinks::shared()
{
    static CallingLinks links;
    return links;
}

void CallingLinks::startCall(const CallRequest& request)
{
    if (const auto& record = shared().initiatingCall) {
        record(request);
        return;
    }
    auto node = std::make_shared<CallInfoNode>();
    node->setCalleePhone(request.calleePhone);
    node->setCalleeName(request.calleeName);
    node->setCalleeRecordID(request.calleeRecordID);
    node->setCalltype(request.calltype);
    CallWrapper::shareCallWrapper().initiatingCall(node);
}
