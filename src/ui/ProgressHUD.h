#pragma once

#include "platform/Scheduler.h"
#include "ui/ViewBase.h"

#include <QFont>
#include <QStringList>
#include <QPointer>

namespace ui {

class ActivityIndicator;
class Label;
class TextField;

enum class HUDMode { Indeterminate, Text, Success, Error, DeterminateBar };

// The progress box laid over a view: a dark rounded box with a spinner (or a bar that shows
// how much of a long piece of work is done, or a success or error mark) and a text, wrapped
// to as many lines as it needs inside the covered view (a notice is never cut short).
// Blocking, it takes every tap on the covered view; not blocking,
// taps go through. It can hide after a delay; hidden, it deletes itself.
//
// A notice (success or error) stays exactly as long as its screen names, or, where the
// screen names no time, at least as long as a person takes to read it. An error gives the
// keys back to the field of the covered view that a person was typing in when the box came,
// its text selected: a refusal never leaves the keyboard with nowhere to go.
class ProgressHUD : public ViewBase<QWidget> {
public:
    // How long a notice stays: `Named`, the time its screen names; `Readable`, at least that
    // and at least readingSeconds() of its text.
    enum class Stay { Named, Readable };
    // About 1 s and 60 ms a character.
    static double readingSeconds(const QString& text);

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
    // The box turns into a success or error notice with `text` and hides after `seconds` (see
    // Stay).
    void showSuccess(const QString& text, double seconds = 0, Stay stay = Stay::Readable);
    void showError(const QString& text, double seconds = 0, Stay stay = Stay::Readable);
    bool isHiding() const { return hiding_; }
    // The field the box gives the keys back to after an error, or null.
    TextField* fieldWithKeys() const;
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
    void showOutcome(HUDMode mode, const QString& text, double seconds, Stay stay);
    void giveKeysBack();
    QWidget* covered_;
    QString text_, details_;
    HUDMode mode_ = HUDMode::Indeterminate;
    double progress_ = 0;
    bool blocking_ = true;
    bool hiding_ = false;
    qint64 shownFullyAtMs_ = 0;  // monotonic ms
    QPointer<QWidget> keys_;  // a TextField
    ActivityIndicator* spinner_ = nullptr;
    QRectF box_;
    double wrap_ = 0;  // the width the text is wrapped at
    TimerId hideTimer_ = 0;
    std::function<void()> onHidden_;
};

} // namespace ui
