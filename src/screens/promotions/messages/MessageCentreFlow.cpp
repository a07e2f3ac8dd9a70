/*
 * Reads a message's time text, formats dates and sorts a button's target into one of three ways,
 * with no state between calls. A bad time text yields an invalid date rather than an error.
 */
#include "screens/promotions/messages/MessageCentreFlow.h"

#include "core/ReplyValue.h"

#include <QTime>

#include <algorithm>
#include <climits>

namespace {

// Two digits of a text at `at`, or -1.
int twoDigits(const QString& t, int at)
{
    // The caller makes sure that at + 1 lies inside the text; dateOfTimeText does so by its length
    // check.
    const QChar a = t[at], b = t[at + 1];
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

} // namespace

QDate MessageCentreFlow::dateOfTimeText(const QString& t)
{
    // Read by hand: thousands of rows are read when the screen opens.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return {};
    const int c = twoDigits(t, 0), y = twoDigits(t, 2), mo = twoDigits(t, 5), d = twoDigits(t, 8);
    const int h = twoDigits(t, 11), mi = twoDigits(t, 14), s = twoDigits(t, 17);
    if (c < 0 || y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || !QTime::isValid(h, mi, s))
        return {};
    // "2024-03-05 07:08:09" gives 20 and 24, so 2024; a day such as 02-30 fails isValid.
    const QDate date(c * 100 + y, mo, d);
    return date.isValid() ? date : QDate();
}

QString MessageCentreFlow::dateRowText(const QDate& date)
{
    return date.toString(QStringLiteral("yy-MM-dd "));
}

MessageCentreFlow::Target MessageCentreFlow::buttonTarget(const SysMessageObj& message)
{
    const QString page = message.msg_redirectPage();
    if (message.msg_redirectType() != 0)
        return Target{Target::Kind::Outside, page};
    if (page.isEmpty() || page.contains(QLatin1String("adspace")))
        return Target{Target::Kind::CommonJump, page};
    // The clamp keeps the code within an int: 3000000000 would become 2147483647.
    const qint64 code = std::clamp<qint64>(ReplyValue::integerValue(page), INT_MIN, INT_MAX);
    return Target{Target::Kind::Page, QString::number(code)};
}
