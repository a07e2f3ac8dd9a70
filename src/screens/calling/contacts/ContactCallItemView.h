#pragma once

#include "ui/ViewBase.h"

namespace ui {
class Label;
}

// One call in one line: the time of day, the duration and the call type. Two variants: the
// small one of the call summary and the larger one of the full call history.
class ContactCallItemView : public ui::View {
public:
    // The summary variant.
    explicit ContactCallItemView(const QRectF& frame, QWidget* parent = nullptr);
    // The full-history variant.
    static ContactCallItemView* initForDetailWithFrame(const QRectF& frame);

    // The record's date text ("yyyy-MM-dd:HH:mm:ss"), the duration text and the type text.
    void holdingTime(const QString& dateText, const QString& callTime, const QString& callType);
    // "HH:mm" of a record date text; a text with fewer than three ":" pieces unchanged.
    static QString dealWithDateString(const QString& dateText);

    ui::Label* holdingTimeLabel() const { return holdingTimeLabel_; }
    ui::Label* callTimeLabel() const { return callTimeLabel_; }
    ui::Label* callTypeLabel() const { return callTypeLabel_; }

private:
    struct DetailVariant {};
    ContactCallItemView(const QRectF& frame, DetailVariant);
    ui::Label* holdingTimeLabel_ = nullptr;
    ui::Label* callTimeLabel_ = nullptr;
    ui::Label* callTypeLabel_ = nullptr;
};
