/*
 * Declares a spinner widget whose animation state is a timer id and a step counter. Whether it
 * spins is read from the timer id, so there is no separate flag that could disagree with it.
 */
#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// The spinning spokes. Turns on the Scheduler (one step every 80 ms).
class ActivityIndicator : public ViewBase<QWidget> {
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White, QWidget* parent = nullptr);
    ~ActivityIndicator() override;

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle s);
    QColor color() const { return colour_; }
    void setColor(const QColor& c);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != 0; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);
    int step() const { return step_; }

    QSizeF sizeThatFits(const QSizeF&) const override;
    bool setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& context, QString* error) override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ActivityIndicatorStyle style_;
    QColor colour_;
    // Zero means no timer is set, and so not animating. Code that cancels the timer must put this
    // back to 0, or isAnimating() goes on answering true.
    TimerId timer_ = 0;
    int step_ = 0;
    bool hidesWhenStopped_ = true;
};

} // namespace ui
