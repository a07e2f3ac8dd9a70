/*
 * Turns a stored list, or a built-in one when nothing is stored, into the entries to show, and
 * computes the tile grid from plain numbers. tileItems and tableItems share fromStore for stored
 * data and differ only in their built-in entries.
 */
#include "screens/promotions/activities/LastedActivityFlow.h"

#include "core/ArchivedList.h"

namespace {

std::shared_ptr<LastedActivityItem> item(const char* title, const char* desc, const char* target, const char* hiden)
{
    auto i = std::make_shared<LastedActivityItem>();
    i->itemTitle = QString::fromUtf8(title);
    i->itemDesc = QString::fromUtf8(desc);
    i->itemJumpUrl = QString::fromUtf8(target);
    i->itemHiden = QString::fromLatin1(hiden);
    return i;
}

} // namespace

LastedActivityFlow::Items LastedActivityFlow::fromStore(const QVariant& stored, bool featureSwitch)
{
    Items out;
    for (const auto& i : ArchivedList::unarchiveAll<LastedActivityItem>(stored))
        if (featureSwitch || i->itemHiden == QLatin1String("0"))
            out.append(i);
    return out;
}

LastedActivityFlow::Items LastedActivityFlow::tileItems(const QVariant& stored, bool featureSwitch)
{
    // The raw list is tested, not the filtered one: stored entries that are all hidden give an
    // empty result, not the built-in tiles.
    if (!stored.toList().isEmpty())
        return fromStore(stored, featureSwitch);
    Items out{item("抢优惠", "优惠折扣 话费一降到底", "400", "0"), item("乐生活", "轻松生活 天天好心情", "300", "0")};
    if (featureSwitch) {
        // The jump target stays empty here, so tileTarget falls back to itemNotRechargeUrl, "534".
        auto shop = item("逛商店", "足不出户 逛遍精品", "", "1");
        shop->itemNotRechargeUrl = QStringLiteral("534");
        shop->itemWaitRechargeUrl = QStringLiteral("535");
        shop->itemRechargeUrl = QStringLiteral("534");
        out << shop << item("晒心情", "欢笑哀愁 你说我听", "518", "1");
    }
    return out;
}

LastedActivityFlow::Items LastedActivityFlow::tableItems(const QVariant& stored, bool featureSwitch)
{
    if (!stored.toList().isEmpty())
        return fromStore(stored, featureSwitch);
    Items out;
    if (featureSwitch)
        out << item("省钱秘笈", "生活不易，Xv帮你", "536", "1");
    // Both rows show with the switch off despite their "1", since the hidden flag is checked only
    // in fromStore.
    out << item("发布评论", "开发不易，求赏好评", "514", "1") << item("意见反馈", "产品妞一人回复，求轻拍", "537", "1");
    return out;
}

double LastedActivityFlow::headerHeight(int tiles)
{
    // An odd last tile takes a row of its own: 3 tiles give 1 + 1 = 2 rows and a height of 2 * 93
    // + 9 = 195.
    const int rows = tiles / 2 + tiles % 2;
    return rows * 93 + 9;
}

QRectF LastedActivityFlow::tileFrame(int index)
{
    // Index 3 lands at x = 154, y = 3 + 93 = 96. The steps of 154 and 93 leave 3 points between
    // tiles of 151 by 90.
    return QRectF((index % 2) * 154, 3 + (index / 2) * 93, kTileWidth, kTileHeight);
}

QString LastedActivityFlow::tileTarget(const LastedActivityItem& item)
{
    return item.itemJumpUrl.isEmpty() ? item.itemNotRechargeUrl : item.itemJumpUrl;
}
