/*
 * Converts dial notices between server entries, keyed archives in the settings store and the
 * objects shown to the user. Server lists pass through fromReply and are archived under one of two
 * keys; assistantNotices later picks one key, decodes its entries and adjusts the results for
 * display. The archive's texts are matched to fields purely by position in parallel arrays.
 */
#include "core/DialExplainObj.h"

#include "core/ArchivedList.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/KeyedArchive.h"

namespace {
// The order must match the values arrays in both encode and decode, and the count must match their
// loops' 8; index 4, for instance, ties "jumpUrlStr" to the field of that name. A renamed key
// would no longer find the text in archives already stored.
const char* const kKeys[] = {"explainContent", "explainTitle", "explainNextTitle", "explainCancelTitle",
                             "jumpUrlStr",     "leftUrlStr",   "msgKey",           "msgTimeStr"};
} // namespace

QVariantMap DialExplainObj::encode() const
{
    const QString* values[] = {&explainContent, &explainTitle, &explainNextTitle, &explainCancelTitle,
                               &jumpUrlStr,     &leftUrlStr,   &msgKey,           &msgTimeStr};
    QVariantMap out;
    for (int i = 0; i < 8; ++i)
        out.insert(QString::fromLatin1(kKeys[i]), *values[i]);
    return out;
}

void DialExplainObj::decode(const QVariantMap& fields)
{
    QString* values[] = {&explainContent, &explainTitle, &explainNextTitle, &explainCancelTitle,
                         &jumpUrlStr,     &leftUrlStr,   &msgKey,           &msgTimeStr};
    for (int i = 0; i < 8; ++i) {
        // A null text is turned into an empty one, so decoded fields are never null.
        const QString v = KeyedArchive::text(fields, QString::fromLatin1(kKeys[i]));
        *values[i] = v.isNull() ? QString("") : v;
    }
}

QByteArray DialExplainObj::archived() const { return ArchivedList::archive(*this); }

std::shared_ptr<DialExplainObj> DialExplainObj::unarchived(const QByteArray& data)
{
    return ArchivedList::unarchive<DialExplainObj>(data);
}

QList<std::shared_ptr<DialExplainObj>> DialExplainObj::assistantNotices()
{
    const bool featureOn = PublicFunction::getLocalDataBoolen(QStringLiteral("kShowHiddenFunction"));
    const bool recharged = PublicFunction::getLocalDataBoolen(QStringLiteral("kIsRechargedAccount"));
    // Both switches must be on for the recharged list; a recharged account with the feature off
    // still reads the new-account list.
    const QString key = QString::fromLatin1(featureOn && recharged ? kDialTipsInfo : kDialNewUserTipsInfo);
    const QVariant stored = PublicFunction::getLocalIdDataValue(key);
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return {};
    QVariantList entries = stored.toList();
    // The cut comes before decoding, so if the first entry is not a valid archive the result is
    // empty and the second entry is not tried.
    if (!featureOn)
        entries = entries.mid(0, 1);
    QList<std::shared_ptr<DialExplainObj>> notices = ArchivedList::unarchiveAll<DialExplainObj>(entries);
    // Only the decoded copies are changed; the stored archives keep their button titles.
    for (const auto& n : notices) {
        n->explainNextTitle = QString("");
        n->explainCancelTitle = QString("");
        n->explainBgImg = QString::fromLatin1(kAssistantBackground);
    }
    return notices;
}

void DialExplainObj::storeNotices(const QList<std::shared_ptr<DialExplainObj>>& notices, const QString& key)
{
    PublicFunction::setLocalIdDataValue(ArchivedList::archiveAll(notices), key);
}

std::shared_ptr<DialExplainObj> DialExplainObj::fromReply(const QVariant& entry)
{
    if (entry.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap m = entry.toMap();
    auto text = [&m](const char* name) { return ReplyValue::text(m.value(QString::fromLatin1(name))); };
    auto notice = std::make_shared<DialExplainObj>();
    // Only the content is trimmed, so a notice whose content is all spaces is refused, while
    // spaces around the other texts are kept.
    notice->explainContent = text("content").trimmed();
    if (notice->explainContent.isEmpty())
        return nullptr;
    notice->explainTitle = text("title");
    notice->explainNextTitle = text("next_title");
    notice->explainCancelTitle = text("cancel_title");
    notice->jumpUrlStr = text("url");
    notice->leftUrlStr = text("left_url");
    notice->msgKey = text("key");
    notice->msgTimeStr = text("time");
    return notice;
}

void DialExplainObj::storeReplyNotices(const QVariantMap& dialTips)
{
    // Both keys are written on each call, so a list with no usable entries replaces the earlier
    // notices with an empty list.
    const std::pair<const char*, const char*> lists[] = {{"new_user", kDialNewUserTipsInfo}, {"recharged", kDialTipsInfo}};
    for (const auto& [member, key] : lists) {
        QList<std::shared_ptr<DialExplainObj>> notices;
        for (const QVariant& entry : ReplyValue::list(dialTips.value(QString::fromLatin1(member))))
            if (auto notice = fromReply(entry))
                notices << notice;
        storeNotices(notices, QString::fromLatin1(key));
    }
}
