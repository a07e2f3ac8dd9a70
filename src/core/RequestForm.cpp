/*
 * Joins fields in the order given: token "a&b" and seq "0" become "token=a%26b&seq=0", and an
 * empty value still leaves its "name=".
 */
#include "core/RequestForm.h"

#include <QUrl>

QString RequestForm::escape(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString RequestForm::join(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QString out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += QLatin1String(name) + QLatin1Char('=') + escape(value);
    }
    return out;
}
