#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"

#include <QFont>
#include <QStringList>

namespace ui {

class ActivityIndicator;
class Label;

enum class HUDMode { Indeterminate, Text, Success, Error, DeterminateBar };

// The progress box laid over a view: a dark rounded box with a spinner (or a bar that shows
// how much of a long piece of work is done, or a success or error mark) and a text, wrapped
// to as many lines as it needs inside the covered view (a notice is never cut short).
// Blocking, it takes every tap on the covered view; not blocking,
// taps go through. It can hide after a delay; hidden, it deletes itself.
class ProgressHUD : public ViewBase<QWidget> {
public:
    explicit ProgressHUD(QWidget* coveredView);
    ~ProgressHUD() override;

    // A new box over `view`, shown.
    static ProgressHUD* showHUDAddedTo(QWidget* view, bool animated, const QString& text = QString(), bool blocking = true);
    // Hides the boxes over `view`; false when there was none.
    static bool hideHUDForView(QWidget* view, bool animated);
    static ProgressHUD* HUDForView(QWidget* view);
    QWidget* coveredView() const { return covered_; }

    QString labelText() const { return text_; }
    void setLabelText(const QString& text);
    QString detailsLabelText() const { return details_; }
    void setDetailsLabelText(const QString& text);
    HUDMode mode() const { return mode_; }
    // The box says how its work ended (success or error), rather than waiting.
    bool showsOutcome() const { return mode_ == HUDMode::Success || mode_ == HUDMode::Error; }
    void setMode(HUDMode m);
    // How much of the work is done, 0 to 1: the box shows it as a bar.
    double progress() const { return progress_; }
    void setProgress(double fraction);
    bool isBlocking() const { return blocking_; }
    void setBlocking(bool on);
    void setOnHidden(std::function<void()> fn) { onHidden_ = std::move(fn); }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelaySeconds);
    // The box turns into a success or error notice with `text` and hides after `delay` s.
    void showSuccess(const QString& text, double delay = 1.0);
    void showError(const QString& text, double delay = 1.0);
    bool isHiding() const { return hiding_; }
    QRectF boxFrame() const { return box_; }
    // The text's lines as the box shows them (once it is laid out).
    QStringList textLines() const { return wrap_ > 0 ? wrappedLines(text_, labelFont(), wrap_) : QStringList(); }

    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    static QRectF textRect(const QString& text, const QFont& font, double width);
    static QStringList wrappedLines(const QString& text, const QFont& font, double width);
    static double balancedWidth(const QString& text, const QFont& font, double width);
    static QFont labelFont();
    QWidget* covered_;
    QString text_, details_;
    HUDMode mode_ = HUDMode::Indeterminate;
    double progress_ = 0;
    bool blocking_ = true;
    bool hiding_ = false;
    ActivityIndicator* spinner_ = nullptr;
    QRectF box_;
    double wrap_ = 0;  // the width the text is wrapped at
    TimerId hideTimer_ = 0;
    std::function<void()> onHidden_;
};

} // namespace ui
