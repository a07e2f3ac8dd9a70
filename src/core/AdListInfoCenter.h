#pragma once

#include "core/PavoAdInfoObj.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// The stored ad list and its downloaded images: "adInfo/adDataInfo.txt" (a property list
// from position id to the ads of that slot) and one image file per ad, named by its
// image key, in the same folder of the documents folder. "kAdImageCountInfo" maps image
// keys to the saved files.
class AdListInfoCenter {
public:
    AdListInfoCenter() = delete;

    static constexpr char kImageCountKey[] = "kAdImageCountInfo";

    static QString adInfoFolder();
    static QString adInfoFilePath();

    // Writes the list atomically; false for an empty list or when the folder or file
    // cannot be written.
    static bool updateAdInfo(const QVariantMap& info);
    // Removes the image records and the whole folder; true when nothing is left.
    static bool deleteAllAdInfo();
    // The ads of a slot in file order and, for each one whose image is recorded, key ->
    // saved path}; an invalid QVariant when the id is empty or no list can be read.
    struct AdList {
        QList<std::shared_ptr<PavoAdInfoObj>> data;
        QVariantMap imgPath;
    };
    static std::optional<AdList> adInfoListWithType(const QString& positionId);
    static std::shared_ptr<PavoAdInfoObj> adInfoWithType(const QString& positionId, const QString& adId);
    static QString adImagePathWithKey(const QString& key);

    // Records a saved image under its key (serialised with deleteAllAdInfo).
    static void recordImage(const QString& key, const QString& path);
};
