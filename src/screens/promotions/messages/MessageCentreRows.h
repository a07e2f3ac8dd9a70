#pragma once

#include "app/views/AttributedText.h"
#include "app/views/MarkupParser.h"
#include "core/SysMessageObj.h"
#include "screens/promotions/messages/MessageCentreFlow.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

// The message centre's rows, worked out before any is drawn: two rows per stored message
// (its date, then its bubble), newest first, each bubble sized by the real layout of its
// marked-up text (the label's own), so that the table knows every row's height; and the
// ids to mark read.
class MessageCentreRows {
public:
    // Geometry of a bubble (points).
    static constexpr double kContentWidth = 270;
    static constexpr double kTitleMaxHeight = 40;
    static constexpr double kDateRowHeight = 30;
    static constexpr double kBodyFontSize = 16;
    static constexpr double kTitleFontSize = 16;
    static constexpr double kEmptyContentHeight = 30;

    // One message as the bubble shows it.
    struct Bubble {
        std::shared_ptr<SysMessageObj> message;
        AttributedText body;     // parsed, in the body font
        QList<MarkupImage> images;  // the markup's picture records
        QString title;
        double titleHeight = 0;  // the title strip: the title's lines within 270 x 40, plus 15; 0 without a body
        double bodyHeight = 0;   // the text's lines at 270
        double contentHeight = 0;  // H: strip, 5, text, 10 (30 for an empty body)
        bool emptyBody = false;
        // The bubble picture is H + 50 high, the button 10 below it and 40 high, the whole
        // row H + 150.
        double bubbleHeight() const { return contentHeight + 50; }
        double rowHeight() const { return contentHeight + 150; }
    };
    struct Row {
        bool isDate = false;
        QDate date;          // a date row
        int bubble = -1;     // a bubble row: index into bubbles()
        double height = 0;
    };

    // Reads the messages in the store's order (newest first). A time that does not read as
    // "yyyy-MM-dd HH:mm:ss" gives no date row; the bubble row stays.
    void load(const QList<std::shared_ptr<SysMessageObj>>& messages);

    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<Bubble>& bubbles() const { return bubbles_; }
    // The message of an id (the later one when two share it), or null.
    std::shared_ptr<SysMessageObj> messageWithId(int msgId) const { return messageDic_.value(msgId); }
    // The ids of the messages that were not read.
    const QList<int>& unreadIds() const { return unread_; }

    static QFont bodyFont();
    static QFont titleFont();

private:
    // `titleHeights` keeps the heights of the titles met so far (they repeat).
    Bubble bubbleOf(const std::shared_ptr<SysMessageObj>& message, QHash<QString, double>& titleHeights) const;

    std::vector<Row> rows_;
    std::vector<Bubble> bubbles_;
    QHash<int, std::shared_ptr<SysMessageObj>> messageDic_;
    QList<int> unread_;
};
