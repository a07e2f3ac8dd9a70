#pragma once

#include "ui/Button.h"
#include "ui/StyleSheet.h"

namespace ui {
class Label;
}

// One tile of the latest activities: a large title, a line of description, and on the
// first tile an arrow badge with two short texts; a tap is its touch-up-inside.
class LastedActivityView : public ui::Button {
public:
    explicit LastedActivityView(const QRectF& frame, QWidget* parent = nullptr);

    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* descLabel() const { return descLabel_; }
    void setBgColor(const QColor& background, const QColor& title, const QColor& desc);
    bool drawArrow() const { return drawArrow_; }
    // On: the description narrows to make room for the badge.
    void setDrawArrow(bool on);
    QString arrowTips() const { return arrowTips_; }
    void setArrowTips(const QString& text);
    QString arrowInfo() const { return arrowInfo_; }
    void setArrowInfo(const QString& text);
    QColor badgeColour() const { return style::alert.color(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitDescription();

    ui::Label* titleLabel_ = nullptr;
    ui::Label* descLabel_ = nullptr;
    bool drawArrow_ = false;
    QString arrowTips_, arrowInfo_;
};
