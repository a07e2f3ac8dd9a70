#pragma once

#include "ui/TableViewCell.h"

// The message centre's cell for both kinds of row (a date, a bubble): a plain cell with a
// clear background that shows one content view, replaced when the cell is used again.
class ChatCustomCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CommentCell";

    ChatCustomCell();
    // Shows `content` (the cell owns it), in place of what it showed.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void prepareForReuse() override;

private:
    QPointer<QWidget> content_;
};
