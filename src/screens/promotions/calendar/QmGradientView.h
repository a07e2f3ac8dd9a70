#pragma once

#include "ui/ViewBase.h"

#include <QColor>
#include <QList>

// A view filled with a vertical gradient of its colours, spread evenly from the top edge
// to the bottom edge; with no colours it draws nothing of its own.
class QmGradientView : public ui::View {
public:
    explicit QmGradientView(QWidget* parent = nullptr);

    QList<QColor> colors() const { return colors_; }
    void setColors(const QList<QColor>& colors);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<QColor> colors_;
};
