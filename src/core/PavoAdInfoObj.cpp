/*
 * Fills an ad from one entry of the ad list and derives the key its picture is stored under. An
 * empty entry leaves the object as it was; otherwise every field is overwritten, so a reused
 * object keeps nothing of its former ad. The static imageKeyOf() lets a caller holding raw ids
 * build the same key.
 */
#include "core/PavoAdInfoObj.h"

#include "core/ReplyValue.h"

namespace {
// A missing member reads as nil; the handset formats nil as "(null)".
QString textOrNull(const QVariantMap& entry, const char* key)
{
    const QVariant v = entry.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull())
        return QString();
    return ReplyValue::text(v);
}
} // namespace

void PavoAdInfoObj::createDataWithJsonDict(const QVariantMap& entry)
{
    if (entry.isEmpty())
        return;
    adType = textOrNull(entry, "adpid");
    adSort = qint32(ReplyValue::integerValue(entry.value("sortid")));
    adName = textOrNull(entry, "name");
    adDesc = textOrNull(entry, "des");
    adImgUrl = textOrNull(entry, "img");
    adTargetUrl = textOrNull(entry, "url");
    adID = textOrNull(entry, "adid");
    const QString kind = ReplyValue::text(entry.value("adtype"));
    if (kind == "in" || kind == "0")
        adTargetType = 0;
    else if (kind == "wap")
        adTargetType = 2;
    else
        adTargetType = 1;
}

QString PavoAdInfoObj::imageKey() const
{
    return imageKeyOf(adType, adID);
}

QString PavoAdInfoObj::imageKeyOf(const QVariant& positionId, const QVariant& adId)
{
    // An invalid or null id is spelled "(null)", which PavoImageEngine::downloadWithUrl() refuses
    // because the key then contains "null".
    const QString pos = (positionId.isValid() && !positionId.isNull()) ? ReplyValue::text(positionId)
                                                                          : QString("(null)");
    return QString("%1_%2").arg(pos).arg(qint32(ReplyValue::integerValue(adId)));
}
