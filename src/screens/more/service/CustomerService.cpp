#include "screens/more/service/CustomerService.h"

#include "app/shell/PavoApplication.h"
#include "core/PavoCommonFun.h"
#include "platform/Resources.h"
#include "screens/common/ScreenLinks.h"
#include "ui/AlertView.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcCustomerService, "pavo.screens.more.service")

using Resources::localized;

namespace CustomerService {

namespace {
// The record id of a number that belongs to no contact.
constexpr int kNoContact = -999;

// "tel:" and the number (never "tel://": an address with "//" has a host, and the URL parser
// reads a host of digits alone as an IPv4 address, 4000000000 as 238.107.40.0).
QUrl telAddress() { return QUrl(QStringLiteral("tel:") + PavoCommonFun::getCustomerPhone()); }
} // namespace

bool canCallOutside() { return PavoApplication::shared().canOpenURL(telAddress()); }

ui::ActionSheet* showSheet(QWidget* view, const QString& softwareName)
{
    const QString title = Resources::fillTemplate(localized("call_customer_type"),
                                                  {PavoCommonFun::getCustomerPhone(), PavoCommonFun::getCustomerTime()});
    QStringList buttons{Resources::fillTemplate(localized("call_customer_pavo_type"), {softwareName})};
    // A button that could do nothing is not offered.
    const bool outside = canCallOutside();
    if (outside)
        buttons << localized("call_customer_system_type");
    auto* sheet = new ui::ActionSheet(title, nullptr, localized("call_customer_cancel"), QString(), buttons);
    sheet->setTag(kSheetTag);
    sheet->setOnClick([outside, cancel = sheet->cancelButtonIndex()](int index) {
        if (index == cancel)
            return;
        if (index == 0)
            callCustomerServiceType(0);
        else if (index == 1 && outside)
            callCustomerServiceType(1);
    });
    sheet->showInView(view);
    return sheet;
}

void callCustomerServiceType(int type)
{
    const QString phone = PavoCommonFun::getCustomerPhone();
    if (type == 0) {
        if (const auto startCall = ScreenCatalogue::linked(links::startCall))
            startCall(phone, QString::fromUtf8(kCalleeName), kNoContact);
        else
            qCWarning(lcCustomerService) << "no call starter in this build";
        return;
    }
    if (type == 1 && canCallOutside())
        PavoApplication::shared().openURL(telAddress());
}

} // namespace CustomerService
