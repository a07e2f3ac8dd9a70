#pragma once

#include "ui/Image.h"
#include "ui/ViewBase.h"

#include "platform/Scheduler.h"

namespace ui {

// Shows an image (or its highlighted image) as the content mode places it; can cycle a
// list of images. Takes no taps by default, as on the handset.
class ImageView : public ViewBase<QWidget> {
public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);  // sized to the image
    explicit ImageView(const QRectF& frame, QWidget* parent = nullptr);
    ~ImageView() override;

    Image image() const { return image_; }
    void setImage(const Image& image);
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    // Cycles the images over `duration` seconds per round while animating.
    void setAnimationImages(const QList<Image>& images);
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    void startAnimating();
    void stopAnimating();
    bool isAnimatingImages() const { return timer_ != 0; }

    QSizeF sizeThatFits(const QSizeF& size) const override;
    // A picture with rounded corners is drawn inside them, smooth at every scale (a leaf view:
    // it has no subviews to clip).
    bool roundsItsOwnCorners() const override { return true; }
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Image image_, highlightedImage_;
    bool highlighted_ = false;
    QList<Image> frames_;
    double animationDuration_ = 0;
    int frameIndex_ = 0;
    TimerId timer_ = 0;
};

} // namespace ui
