#pragma once

#include <QString>
#include <QVariantMap>

// The tariff page's text: the packaged "tariff.txt" with its placeholders filled from the
// configuration section "ios_software_info".
namespace TariffInfoFlow {

// The packaged text ("tariff" "txt", UTF-8); empty when the package has none.
QString packagedText();
// Every occurrence of "$[APP_NAME]$", "$[DIRECT_FEE]$", "$[APP_WEBSITE]$" and "$[BACK_FEE]$",
// in that order, replaced by the entry "ios_software_name", "ios_software_directcall_fee",
// "ios_software_website" or "ios_software_backcall_fee" (a number in decimal); a missing
// entry, or a list or dictionary, by nothing.
QString filled(QString text, const QVariantMap& softwareInfo);

} // namespace TariffInfoFlow
