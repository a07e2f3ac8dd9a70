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
} // namespace

void CSImageView::clearCache() { cache().clear(); }

CSImageView::CSImageView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setBackgroundColor(clearColor());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CSImageView::~CSImageView()
{
    for (HttpClient::Id id : downloads_)
        HttpClient::shared().cancel(id);
}

Image CSImageView::pictureFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    const QImage image = reader.read();
    return image.isNull() ? Image() : Image(QPixmap::fromImage(image));
}

void CSImageView::initImageArr()
{
    for (HttpClient::Id id : downloads_)
        HttpClient::shared().cancel(id);
    downloads_.clear();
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
        if (const QPixmap* kept = cache().object(fileName)) {
            slot.image = Image(*kept);
            continue;
        }
        slot.image = Image::named(QString::fromLatin1(kStandByPicture));
        QPointer<CSImageView> self(this);
        auto id = std::make_shared<HttpClient::Id>(0);
        *id = HttpClient::shared().get(QUrl(fileName), kDownloadTimeoutMs, false,
                                       [self, i, id](const HttpResponse& response) {
                                           if (self)
                                               self->downloadDone(i, *id, response);
                                       });
        if (*id != 0)
            downloads_.push_back(*id);
    }
    update();
}

void CSImageView::downloadDone(int index, HttpClient::Id id, const HttpResponse& response)
{
    downloads_.erase(std::remove(downloads_.begin(), downloads_.end(), id), downloads_.end());
    // A failed download keeps the stand-by picture; one for an index no longer listed goes.
    if (response.failed() || index < 0 || size_t(index) >= imageArr_.size() || index >= imageInfoArr_.size())
        return;
    const QVariantList entry = imageInfoArr_[index].toList();
    const Image picture = pictureFromBytes(response.body);
    if (!picture.isNull()) {
        const QPixmap& pm = picture.pixmap();
        cache().insert(entry.value(0).toString(), new QPixmap(pm), std::max(1, int(pm.width() * pm.height() * 4 / 1024)));
    }
    imageArr_[size_t(index)] = Slot{picture, entry.value(1).toString()};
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
        slot.image.draw(p, QRectF(f.x(), height - f.y() - f.height(), f.width(), f.height()));
    }
}
