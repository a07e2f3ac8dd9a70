/*
 * Brings phone numbers into one comparable form and hands that form to the region engine. Adding a
 * country code first runs the deletion step, so a number that already carries China's code does
 * not get it twice. Both region lookups go through the adding step, because the engine recognises
 * Chinese numbers by a leading "0086".
 */
#include "PhoneNumberRules.h"

#include "contact/PhoneOnwerShipEngine.h"

#include <QStringList>

namespace {

const QString kChina = QStringLiteral("0086");
// Carriers' IP-call prefixes dialled in front of Chinese numbers.
const char* const kIpPrefixes[] = {"12593", "17951", "17911"};

// Turns "+86" into "0086"; a bare "86" passes unchanged and then does not count as China.
QString internationalCode(const QString& code)
{
    QString c = code;
    if (c.startsWith(QLatin1Char('+')))
        c.replace(0, 1, QLatin1String("00"));
    return c;
}

}  // namespace

QString PhoneNumberRules::deleteCountryCodeFromPhoneNumber(const QString& number, const QString& countryCode)
{
    if (number.isEmpty() || countryCode.isEmpty())
        return number;
    const QString code = internationalCode(countryCode);

    QString n;
    n.reserve(number.size());
    for (const QChar c : number) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char('.') || c == QChar(0x00A0))
            continue;
        n.append(c);
    }

    if (n.startsWith(QLatin1Char('+'))) {
        qsizetype plus = 0;
        while (plus < n.size() && n.at(plus) == QLatin1Char('+'))
            ++plus;
        if (plus < n.size())
            n.replace(0, plus, QLatin1String("00"));
    } else if (n.startsWith(QLatin1String("000"))) {
        while (n.size() > 2 && n.at(2) == QLatin1Char('0'))
            n.remove(0, 1);
    }

    if (code != kChina)
        return n;
    if (n.startsWith(kChina))
        n.remove(0, kChina.size());
    // The country code must be gone first, so that "00861795113800138000" exposes "17951" at the
    // start and ends as "13800138000".
    for (const char* prefix : kIpPrefixes) {
        if (n.startsWith(QLatin1String(prefix)))
            n.remove(0, 5);
    }
    return n;
}

QString PhoneNumberRules::addCountryCodeForPhoneNumber(const QString& number, const QString& countryCode)
{
    if (number.isEmpty() || countryCode.isEmpty())
        return number;
    const QString code = internationalCode(countryCode);
    const QString n = deleteCountryCodeFromPhoneNumber(number, code);
    if (n.isEmpty())
        return number;
    // China's own code was removed above, so a "00" left there marks another country; for other
    // subscribers it may be their own code, which was kept.
    if (n.startsWith(QLatin1String("00")))
        return n;
    return code + n;
}

QString PhoneNumberRules::phoneAttributionWithPhoneNumber(const PhoneOnwerShipEngine& engine, const QString& number,
                                                          const QString& countryCode)
{
    const bool chinese = countryCode == QLatin1String("0086") || countryCode == QLatin1String("+86");
    return engine.getPhoneOnwerShipWithNumber(addCountryCodeForPhoneNumber(number, countryCode), chinese);
}

QString PhoneNumberRules::phoneZoneWithPhoneNumber(const PhoneOnwerShipEngine& engine, const QString& number)
{
    // The fixed code makes a number without "00" count as Chinese, whatever the subscriber's
    // country.
    return engine.getCityCode(addCountryCodeForPhoneNumber(number, kChina), true);
}
