#pragma once
// The balance the platform answers now, for the steps that pay (request 11, as the balance
// screen asks it); "" when it does not answer.
#include "core/NotificationNames.h"
#include "core/WebServerController.h"
#include "platform/NotificationCenter.h"

#include <QString>

namespace tour_balance {

template <typename TourDriver>
QString balance(TourDriver& tour)
{
    QString answered;
    bool replied = false;
    int owner = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, notificationNames::searchBalanceFinish, [&](const Notification& n) {
        answered = n.userInfo.value(QStringLiteral("balance")).toString();
        replied = true;
    });
    WebServerController::sharedInstance().requestHttpServer(0, 11, {{QStringLiteral("data"), QString("")}});
    tour.waitUntil([&] { return replied; }, 5000);
    NotificationCenter::defaultCenter().removeObserver(&owner);
    return answered;
}

} // namespace tour_balance
