#include "screens/promotions/messages/MessageCentreFlow.h"

#include "app/views/MarkupParser.h"
#include "app/views/RichTextLayout.h"
#include "ui/Font.h"

#include <QTime>

namespace {

// Two digits of a text at `at`, or -1.
int twoDigits(const QString& t, int at)
{
    const QChar a = t[at], b = t[at + 1];
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

} // namespace

QFont MessageCentreFlow::bodyFont() { return ui::Font::system(kBodyFontSize); }

QFont MessageCentreFlow::titleFont() { return ui::Font::system(kTitleFontSize); }

QDate MessageCentreFlow::dateOfTimeText(const QString& t)
{
    // "yyyy-MM-dd HH:mm:ss", read by hand: thousands of rows are read when the screen opens.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return {};
    const int c = twoDigits(t, 0), y = twoDigits(t, 2), mo = twoDigits(t, 5), d = twoDigits(t, 8);
    const int h = twoDigits(t, 11), mi = twoDigits(t, 14), s = twoDigits(t, 17);
    if (c < 0 || y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 || !QTime::isValid(h, mi, s))
        return {};
    const QDate date(c * 100 + y, mo, d);
    return date.isValid() ? date : QDate();
}

QString MessageCentreFlow::dateRowText(const QDate& date)
{
    return date.toString(QStringLiteral("yy-MM-dd ")) ;
}

MessageCentreFlow::Bubble MessageCentreFlow::bubbleOf(const std::shared_ptr<SysMessageObj>& message,
                                                      QHash<QString, double>& titleHeights) const
{
    Bubble b;
    b.message = message;
    b.title = message->msg_title();
    QString body = message->msg_text();
    body.remove(QLatin1Char('\r'));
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
        known = titleHeights.insert(b.title, lines + 15);
    }
    b.titleHeight = *known;
    MarkupParser parser;
    b.body = parser.attrStringFromMarkup(body);
    b.body.setFont(QString(), kBodyFontSize);
    b.images = parser.images();
    b.bodyHeight = RichTextLayout::heightFor(b.body, kContentWidth, bodyFont());
    b.contentHeight = b.titleHeight + 5 + b.bodyHeight + 10;
    return b;
}

void MessageCentreFlow::load(const QList<std::shared_ptr<SysMessageObj>>& messages)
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
        if (const QDate date = dateOfTimeText(m->msg_time()); date.isValid())
            rows_.push_back(Row{true, date, -1, kDateRowHeight});
        if (!m->msg_IsRead())
            unread_.append(m->msg_msgId());
        bubbles_.push_back(bubbleOf(m, titleHeights));
        rows_.push_back(Row{false, QDate(), int(bubbles_.size()) - 1, bubbles_.back().rowHeight()});
    }
}

MessageCentreFlow::Target MessageCentreFlow::buttonTarget(const SysMessageObj& message)
{
    const QString page = message.msg_redirectPage();
    if (message.msg_redirectType() != 0)
        return Target{Target::Kind::Outside, page};
    if (page.isEmpty() || page.contains(QLatin1String("adspace")))
        return Target{Target::Kind::CommonJump, page};
    return Target{Target::Kind::Page, QString::number(MarkupParser::leadingInteger(page))};
}
