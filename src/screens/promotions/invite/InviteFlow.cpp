/*
 * Turns stored invitation settings and the award reply into display text with character ranges, so
 * that a view only has to draw them. The offer and praise texts go through one helper that fills a
 * format first and then searches the result; a row text is searched as it stands. No state is kept
 * between calls.
 */
#include "screens/promotions/invite/InviteFlow.h"

#include "core/SettingKeys.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/Resources.h"

namespace {

QString setting(const QString& key) { return PublicFunction::getLocalStringDataValue(key); }

// The format filled with the values, the first occurrence of each non-empty value in the
// whole text highlighted.
InviteFlow::Marked marked(const QString& format, const QStringList& values)
{
    InviteFlow::Marked out;
    out.text = Resources::fillTemplate(format, values);
    for (const QString& v : values) {
        // indexOf finds an empty string at 0, which would record a highlight of no length.
        if (v.isEmpty())
            continue;
        const qsizetype at = out.text.indexOf(v);
        if (at >= 0)
            out.highlights.push_back({int(at), int(v.size())});
    }
    return out;
}

} // namespace

InviteFlow::Marked InviteFlow::offerText()
{
    return marked(Resources::localizedString(QStringLiteral("invite_sub_title")),
                  {settings::inviteMoney.value(), settings::inviteCommission.value(), settings::inviteDate.value()});
}

InviteFlow::Marked InviteFlow::descriptionText(const QString& text)
{
    Marked out;
    out.text = text;
    const QString id = settings::accountId.value();
    const qsizetype at = id.isEmpty() ? -1 : text.indexOf(id);
    if (at >= 0)
        out.highlights.push_back({int(at), int(id.size())});
    return out;
}

InviteFlow::Marked InviteFlow::praiseText(const QString& formatKey, const QString& settingKey)
{
    return marked(Resources::localizedString(formatKey), {setting(settingKey)});
}

std::optional<InviteFlow::Award> InviteFlow::awardOfReply(const QVariantMap& reply)
{
    if (!reply.contains(QStringLiteral("result")))
        return std::nullopt;
    Award award;
    // A failure carries no number, so numberLength stays 0.
    if (!ReplyValue::resultIs(reply, 0)) {
        award.text = QString::fromUtf8(kQueryFailed);
        award.failed = true;
        return award;
    }
    // A money of 1250 gives "12.50", then "12.50元" with a numberLength of 5, which leaves the unit
    // out.
    const QString yuan = yuanOfCents(ReplyValue::integerValue(reply.value(QStringLiteral("money"))));
    award.text = yuan + QStringLiteral("元");
    award.numberLength = int(yuan.size());
    return award;
}

QString InviteFlow::yuanOfCents(qint64 cents)
{
    // The sign is kept apart because -5 / 100 is 0 and would lose it: -5 has the magnitude 5,
    // giving 0 and 05, so "-0.05".
    const bool negative = cents < 0;
    // In unsigned arithmetic the most negative number has its magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
