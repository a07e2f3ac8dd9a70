/*
 * Turns the stored messages into a flat list of rows with final heights, so a table can be laid
 * out before it draws. load starts from empty lists, then for each message adds a date row if its
 * time reads, and a bubble row that points by index into bubbles_; bubbleOf does the measuring.
 */
#include "screens/promotions/messages/MessageCentreRows.h"

#include "app/views/MarkupParser.h"
#include "app/views/RichTextLayout.h"
#include "ui/Font.h"


QFont MessageCentreRows::bodyFont() { return ui::Font::system(kBodyFontSize); }

QFont MessageCentreRows::titleFont() { return ui::Font::system(kTitleFontSize); }

MessageCentreRows::Bubble MessageCentreRows::bubbleOf(const std::shared_ptr<SysMessageObj>& message,
                                                      QHash<QString, double>& titleHeights) const
{
    Bubble b;
    b.message = message;
    b.title = message->msg_title();
    QString body = message->msg_text();
    body.remove(QLatin1Char('\r'));
    // Returns before the title is measured, so titleHeight stays 0; the row is 30 + 150 = 180
    // high.
    if (body.isEmpty()) {
        b.emptyBody = true;
        b.contentHeight = kEmptyContentHeight;
        return b;
    }
    auto known = titleHeights.constFind(b.title);
    if (known == titleHeights.constEnd()) {
        const double lines = b.title.isEmpty() ? 0
                                               : RichTextLayout::layout(AttributedText(b.title), kContentWidth,
                                                                        kTitleMaxHeight, titleFont())
                                                     .height();
        // A title of 20 points gives a strip of 35; an empty title still gives 15.
        known = titleHeights.insert(b.title, lines + 15);
    }
    b.titleHeight = *known;
    MarkupParser parser;
    b.body = parser.attrStringFromMarkup(body);
    b.body.setFont(QString(), kBodyFontSize);
    b.images = parser.images();
    b.bodyHeight = RichTextLayout::heightFor(b.body, kContentWidth, bodyFont());
    // With a strip of 35 and a text of 40 this is 35 + 5 + 40 + 10 = 90, so the row is 240.
    b.contentHeight = b.titleHeight + 5 + b.bodyHeight + 10;
    return b;
}

void MessageCentreRows::load(const QList<std::shared_ptr<SysMessageObj>>& messages)
{
    rows_.clear();
    bubbles_.clear();
    messageDic_.clear();
    unread_.clear();
    rows_.reserve(size_t(messages.size()) * 2);
    QHash<QString, double> titleHeights;
    bubbles_.reserve(size_t(messages.size()));
    for (const auto& m : messages) {
        if (!m)
            continue;
        messageDic_.insert(m->msg_msgId(), m);
        if (const QDate date = MessageCentreFlow::dateOfTimeText(m->msg_time()); date.isValid())
            rows_.push_back(Row{true, date, -1, kDateRowHeight});
        if (!m->msg_IsRead())
            unread_.append(m->msg_msgId());
        bubbles_.push_back(bubbleOf(m, titleHeights));
        // The index is taken after the push, so it names the bubble just added.
        rows_.push_back(Row{false, QDate(), int(bubbles_.size()) - 1, bubbles_.back().rowHeight()});
    }
}
