#pragma once

#include "ui/TableViewCell.h"

// A row of the feedback conversation, as the feedback service draws it: the time on top,
// the text in a bubble below it, the support's replies on the left, the subscriber's own
// messages on the right.
class FeedbackConversationCell : public ui::TableViewCell {
public:
    enum class Side { Left, Right };
    static constexpr char kLeftIdentifier[] = "FeedbackLeftCell";
    static constexpr char kRightIdentifier[] = "FeedbackRightCell";

    explicit FeedbackConversationCell(Side side);

    Side side() const { return side_; }
    // Shows an entry's "content" and "datetime"; `textSize` is the content's measure
    // (textSizeFor), taken once for the entry rather than at every layout.
    void setEntry(const QString& content, const QString& datetime, const QSizeF& textSize);
    ui::Label* timeStampLabel() const { return timeStamp_; }
    ui::View* bubble() const { return bubble_; }

    // The height of a row for its text: the text wrapped at word boundaries in 226 points of
    // the 14-point system font, plus 60.
    static double heightFor(const QString& content);
    // The same from the text's measure.
    static QSizeF textSizeFor(const QString& content);
    static double heightOfText(const QSizeF& textSize);

    void layoutSubviews() override;

private:
    Side side_;
    ui::Label* timeStamp_ = nullptr;
    ui::View* bubble_ = nullptr;
    QSizeF textSize_;
};
