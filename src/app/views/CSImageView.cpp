/*
 * Draws a list of pictures at given frames, taking them from named images, a shared cache or
 * downloads. initImageArr() turns each entry (name or address, frame text, kind) into a slot, and
 * a picture not yet cached shows a stand-by image while its slot waits. Layers asking for the same
 * address share one download, whose result is cached and handed to each waiting slot. The cache
 * and the table of downloads are shared by all layers and have no lock, so they belong to the main
 * thread.
 */
#include "app/views/CSImageView.h"

#include "app/views/RichTextLabel.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

#include <algorithm>

using namespace ui;

namespace {
// Downloaded pictures by address (main thread only).
QCache<QString, QPixmap>& cache()
{
    static QCache<QString, QPixmap> c(CSImageView::kCacheKilobytes);
    return c;
}

// The downloads running, by address, with the layers' slots that wait for each: a layer
// made again while its picture is on the way (a table row rebuilt) waits for the same
// download, and a download nobody waits for any more is cancelled.
struct Pending {
    HttpClient::Id id = 0;
    QList<QPair<QPointer<CSImageView>, int>> waiters;
};
QHash<QString, Pending>& pending()
{
    static QHash<QString, Pending> p;
    return p;
}
} // namespace

void CSImageView::clearCache() { cache().clear(); }

CSImageView::CSImageView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setBackgroundColor(clearColor());
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CSImageView::~CSImageView()
{
    stopWaiting();
}

void CSImageView::stopWaiting()
{
    for (auto it = pending().begin(); it != pending().end();) {
        // Drops this layer's slots and those of layers already destroyed, whose guarded pointers
        // are null.
        it->waiters.removeIf([this](const QPair<QPointer<CSImageView>, int>& w) { return w.first == this || !w.first; });
        if (it->waiters.isEmpty()) {
            HttpClient::shared().cancel(it->id);
            it = pending().erase(it);
        } else {
            ++it;
        }
    }
}

int CSImageView::pendingDownloads() const
{
    // Counts waiting slots, not requests: two slots with the same address count as 2 though one
    // download serves both.
    int n = 0;
    for (const Pending& p : std::as_const(pending()))
        for (const auto& w : p.waiters)
            n += w.first == this ? 1 : 0;
    return n;
}

void CSImageView::waitFor(const QString& address, int index)
{
    Pending& p = pending()[address];
    p.waiters.append({QPointer<CSImageView>(this), index});
    // A non-zero id means the download is already running, and joining its waiters is enough.
    if (p.id)
        return;
    p.id = HttpClient::shared().get(
        QUrl(address), kDownloadTimeoutMs, false, [address](const HttpResponse& response) { downloadDone(address, response); },
        HttpClient::Redirects::NoDowngrade, kMaxPictureBytes);
}

void CSImageView::downloadDone(const QString& address, const HttpResponse& response)
{
    // The entry leaves the table first, even on failure, so a later request for this address
    // starts a new download.
    const Pending done = pending().take(address);
    // A failed download keeps the stand-by pictures.
    if (response.failed())
        return;
    const Image picture = pictureFromBytes(response.body);
    if (!picture.isNull()) {
        const QPixmap& pm = picture.pixmap();
        // The cache owns the new pixmap, and its cost is in kilobytes at 4 bytes a pixel: 200 x
        // 100 gives 80000 / 1024 = 78. The minimum of 1 keeps tiny pictures from counting as free.
        cache().insert(address, new QPixmap(pm), std::max(1, int(pm.width() * pm.height() * 4 / 1024)));
    }
    for (const auto& [layer, index] : done.waiters)
        if (layer)
            layer->pictureArrived(index, picture);
}

void CSImageView::pictureArrived(int index, const Image& picture)
{
    // One for an index the layout no longer lists goes.
    if (index < 0 || size_t(index) >= imageArr_.size() || index >= imageInfoArr_.size())
        return;
    // The frame text is read again from the current list, together with the new picture.
    imageArr_[size_t(index)] = Slot{picture, imageInfoArr_[index].toList().value(1).toString()};
    update();
}

Image CSImageView::pictureFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so an oversized picture is refused without allocating
    // its pixels. An image whose size cannot be told is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    const QImage image = reader.read();
    return image.isNull() ? Image() : Image(QPixmap::fromImage(image));
}

void CSImageView::initImageArr()
{
    // Old waits go first, since their indexes refer to the previous layout and could put a picture
    // in the wrong slot.
    stopWaiting();
    imageArr_.assign(size_t(imageInfoArr_.size()), Slot());
    for (int i = 0; i < imageInfoArr_.size(); ++i) {
        const QVariantList entry = imageInfoArr_[i].toList();
        const QString fileName = entry.value(0).toString();
        Slot& slot = imageArr_[size_t(i)];
        slot.rect = entry.value(1).toString();
        if (entry.value(2).toString() != QLatin1String("url")) {
            slot.image = Image::named(fileName);
            continue;
        }
        // The cache keeps ownership and may drop the pixmap at a later insert, so the slot takes
        // its own copy.
        if (const QPixmap* kept = cache().object(fileName)) {
            slot.image = Image(*kept);
            continue;
        }
        slot.image = Image::named(QString::fromLatin1(kStandByPicture));
        waitFor(fileName, i);
    }
    update();
}

void CSImageView::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double height = frame().height();
    for (const Slot& slot : imageArr_) {
        if (slot.image.isNull())
            continue;
        // The frames have their origin at the bottom left.
        const QRectF f = RichTextLabel::frameFromText(slot.rect);
        // Turns the bottom-left origin into the painter's top-left one: in a view 100 high, a
        // frame with y = 10 and height 20 is drawn from 100 - 10 - 20 = 70.
        slot.image.draw(p, QRectF(f.x(), height - f.y() - f.height(), f.width(), f.height()));
    }
}
