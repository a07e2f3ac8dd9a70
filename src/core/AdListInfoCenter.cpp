/*
 * Keeps the ad list as one XML property list on disk and the paths of saved images in a separate
 * settings record, and joins the two when a slot is read. Replacing the list leaves the image
 * record alone, so images are matched to ads by image key at read time. One mutex serialises
 * changes to the image record with removal of the folder.
 */
#include "core/AdListInfoCenter.h"

#include "core/SafeName.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>
#include <optional>

Q_LOGGING_CATEGORY(lcAd, "pavo.ad")

namespace {
std::mutex& recordLock()
{
    static std::mutex m;
    return m;
}

QVariantMap readList()
{
    const QVariant v = PropertyList::readFile(AdListInfoCenter::adInfoFilePath());
    return ReplyValue::map(v);
}
} // namespace

QString AdListInfoCenter::adInfoFolder()
{
    return Paths::dataDir() + "/adInfo";
}

QString AdListInfoCenter::adInfoFilePath()
{
    return adInfoFolder() + "/adDataInfo.txt";
}

bool AdListInfoCenter::updateAdInfo(const QVariantMap& info)
{
    if (info.isEmpty())
        return false;
    if (!QDir().mkpath(adInfoFolder())) {
        qCWarning(lcAd) << "广告位信息文件夹不存在";
        return false;
    }
    QString error;
    // The reply is first reduced to values a property list can hold; empty bytes mean serialising
    // failed, and the stored file is then left as it was.
    const QByteArray bytes = PropertyList::serialize(ReplyValue::propertyListSafe(info), PropertyList::Format::Xml, &error);
    if (bytes.isEmpty()) {
        qCWarning(lcAd) << "ad list cannot be stored:" << error;
        return false;
    }
    return AtomicFile::write(adInfoFilePath(), bytes, &error);
}

bool AdListInfoCenter::deleteAllAdInfo()
{
    std::lock_guard<std::mutex> g(recordLock());
    QDir dir(adInfoFolder());
    if (!dir.exists())
        return true;
    PublicFunction::setLocalIdDataValue(QVariant(), kImageCountKey);
    return dir.removeRecursively();
}

void AdListInfoCenter::recordImage(const QString& key, const QString& path)
{
    // Adding an image rewrites the whole map, so two unlocked calls could both read the old map
    // and the later write would lose the other's entry.
    std::lock_guard<std::mutex> g(recordLock());
    QVariantMap record = ReplyValue::map(PublicFunction::getLocalIdDataValue(kImageCountKey));
    record.insert(key, path);
    PublicFunction::setLocalIdDataValue(record, kImageCountKey);
}

std::optional<AdListInfoCenter::AdList> AdListInfoCenter::adInfoListWithType(const QString& positionId)
{
    if (positionId.isEmpty() || !QFileInfo::exists(adInfoFilePath()))
        return std::nullopt;
    const QVariant parsed = PropertyList::readFile(adInfoFilePath());
    // A missing file or a root that is not a map gives nullopt; past this point a value is
    // returned even if the slot has no ads.
    if (parsed.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap record = ReplyValue::map(PublicFunction::getLocalIdDataValue(kImageCountKey));
    AdList list;
    for (const QVariant& e : ReplyValue::list(parsed.toMap().value(positionId))) {
        auto ad = std::make_shared<PavoAdInfoObj>();
        ad->createDataWithJsonDict(ReplyValue::map(e));
        const QString key = ad->imageKey();
        const QString path = ReplyValue::text(record.value(key));
        // An ad without a recorded image still joins the data, so callers must expect fewer paths
        // than ads.
        if (!path.isEmpty())
            list.imgPath.insert(key, path);
        list.data << ad;
    }
    return list;
}

std::shared_ptr<PavoAdInfoObj> AdListInfoCenter::adInfoWithType(const QString& positionId, const QString& adId)
{
    if (positionId.isEmpty() || adId.isEmpty())
        return nullptr;
    for (const QVariant& e : ReplyValue::list(readList().value(positionId))) {
        const QVariantMap entry = ReplyValue::map(e);
        // The stored id is narrowed to 32 bits and printed in decimal before comparing, so a
        // stored 7 matches "7" but not "07".
        if (QString::number(qint32(ReplyValue::integerValue(entry.value("adid")))) == adId) {
            auto ad = std::make_shared<PavoAdInfoObj>();
            ad->createDataWithJsonDict(entry);
            return ad;
        }
    }
    return nullptr;
}

QString AdListInfoCenter::adImagePathWithKey(const QString& key)
{
    // The key becomes part of a path, so it is checked before being joined to the folder.
    if (!SafeName::isSafe(key))
        return QString();
    const QString path = adInfoFolder() + "/" + key;
    return QFileInfo(path).isFile() ? path : QString();
}
