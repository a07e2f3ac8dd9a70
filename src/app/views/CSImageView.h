#pragma once

#include "platform/HttpClient.h"
#include "ui/Image.h"
#include "ui/ViewBase.h"

#include <QVariantList>

#include <vector>

// The picture layer of a rich-text label: it draws the markup's pictures into the boxes
// the label reserved. Made with the label's bounds, given the label's image layout
// (RichTextLabel::imageInfoArr) once, it fills one slot per entry: a packaged picture at
// once, or for an entry of type "url" the stand-by picture "test.png" until the download
// arrives. A download is bounded in time and size; layers that want the same address while
// it runs share it, and one that nobody waits for any more is cancelled: its answer never
// reaches a layer that is gone. Downloaded pictures are kept (up to kCacheKilobytes) so
// that a layer made again for the same text (a table row that comes back into sight) shows
// them at once. Main thread only.
class CSImageView : public ui::View {
public:
    static constexpr int kDownloadTimeoutMs = 60000;
    static constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 2048;
    static constexpr const char* kStandByPicture = "test.png";
    static constexpr int kCacheKilobytes = 16 * 1024;

    // One slot of the picture list.
    struct Slot {
        ui::Image image;  // null: nothing drawn
        QString rect;     // the entry's frame text
    };

    explicit CSImageView(const QRectF& frame, QWidget* parent = nullptr);
    ~CSImageView() override;

    QVariantList imageInfoArr() const { return imageInfoArr_; }
    void setImageInfoArr(const QVariantList& list) { imageInfoArr_ = list; }
    const std::vector<Slot>& imageArr() const { return imageArr_; }
    // Builds the picture list from the image layout and starts the downloads.
    void initImageArr();
    // The slots still waiting for their download.
    int pendingDownloads() const;

    // A picture from downloaded bytes: null when they are no picture, or one larger than
    // the bounds allow.
    static ui::Image pictureFromBytes(const QByteArray& bytes);
    // Forgets the kept pictures (tests).
    static void clearCache();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void waitFor(const QString& address, int index);
    void stopWaiting();
    void pictureArrived(int index, const ui::Image& picture);
    static void downloadDone(const QString& address, const HttpResponse& response);

    QVariantList imageInfoArr_;
    std::vector<Slot> imageArr_;
};
