/*
 * Shows one content view at a time: setContent disposes of the old one, and prepareForReuse
 * empties the cell.
 */
#include "screens/promotions/messages/ChatCustomCell.h"

using namespace ui;

ChatCustomCell::ChatCustomCell() : TableViewCell(CellStyle::Default, QString::fromLatin1(kReuseIdentifier))
{
    setBackgroundColor(clearColor());
    setSelectionStyle(CellSelectionStyle::None);
    setAccessoryType(CellAccessory::None);
}

void ChatCustomCell::setContent(QWidget* content)
{
    // The same widget set again is kept; disposing of it would destroy what is about to be shown.
    if (content_ && content_ != content)
        viewOf(content_)->dispose();
    content_ = content;
    if (content)
        contentView()->addSubview(content);
}

void ChatCustomCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    setContent(nullptr);
}
