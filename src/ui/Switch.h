/*
 * Declares a two-state control that paints itself and reports taps to handlers held in a list.
 */
#pragma once

#include "ui/ViewBase.h"

#include <vector>

namespace ui {

// An on/off switch (51 x 31 points). A tap flips it and sends ValueChanged; setOn does not.
class Switch : public ViewBase<QWidget> {
public:
    explicit Switch(QWidget* parent = nullptr);
    explicit Switch(const QPointF& origin, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const QColor& c);

    // Accepts ValueChanged alone; for another event it returns false and does not keep the
    // handler.
    bool addTarget(ControlEvent event, std::function<void(QWidget* sender)> handler) override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool on_ = false;
    QColor onTint_ = QColor(76, 217, 100);
    // Handlers run in the order they were added, and there is no call here to remove one.
    std::vector<std::function<void(QWidget*)>> targets_;
};

} // namespace ui
