/*
 * Draws an attributed text with tappable links and keeps the frames of the pictures set into it. A
 * change of text, font, line limit or size only drops the cached layout; textLayout builds it
 * again when painting or a mouse event needs it, and refills imageInfoArr_ and rects_ at the same
 * time. Links come from two lists, those added by the caller and those detected in the text, and
 * both hold character positions, so the text has to be set before links are added. A tap passes
 * the delegate first and then the scheme checks of openServerLink before anything is opened.
 */
#include "app/views/RichTextLabel.h"

#include "app/views/CSImageView.h"
#include "app/views/MarkupParser.h"
#include "app/shell/PavoApplication.h"
#include "ui/Font.h"
#include "ui/StyleSheet.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <set>

using namespace ui;

namespace {

// The schemes a web address of the text may begin with; several may stand in a row.
constexpr QStringView kLinkSchemes[] = {QStringView(u"http", 4), QStringView(u"https", 5), QStringView(u"ftp", 3),
                                        QStringView(u"file", 4)};

// The leftmost start in [from, to) from which text[start, to) is made of link schemes
// only; -1 when there is none. One pass from the right, each position tried against each
// scheme once: ok[i] holds when text[i, to) splits into schemes.
qsizetype schemeRunStart(QStringView text, qsizetype from, qsizetype to)
{
    // One slot more than there are positions: the last stands for the empty rest at `to`, which
    // counts as split and gives the run its anchor.
    std::vector<char> ok(size_t(to - from + 1), 0);
    ok[size_t(to - from)] = 1;
    qsizetype leftmost = -1;
    // Going leftwards, the slots behind each candidate scheme are already decided, and the last
    // hit is the leftmost. In "xhttphttps", "https" matches at 5, then "http" at 1 because slot 5
    // holds; "x" matches nothing, so the result is 1.
    for (qsizetype i = to - 1; i >= from; --i) {
        for (const QStringView s : kLinkSchemes) {
            if (i + s.size() <= to && ok[size_t(i + s.size() - from)] && text.sliced(i, s.size()) == s) {
                ok[size_t(i - from)] = 1;
                leftmost = i;
                break;
            }
        }
    }
    return leftmost;
}

} // namespace

Q_LOGGING_CATEGORY(lcRichText, "pavo.richtext")

bool RichTextLabel::isWebAddress(const QUrl& url)
{
    // Narrower than kLinkSchemes: webLinks also finds ftp and file addresses, but they fail here
    // and so are neither kept as detected links nor opened.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool RichTextLabel::isTelephoneAddress(const QUrl& url)
{
    // What a dialler is handed must be the number alone: parameters after it (";...") or
    // anything else would be the dialler's to interpret.
    if (url.scheme().toLower() != QLatin1String("tel") || !url.authority().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return false;
    // The encoded form keeps an escaped character as "%..", which the loop refuses.
    // "tel:010-1234567" passes, "tel:10086;ext=1" fails at the semicolon, and "tel:+-" fails for
    // want of a digit.
    const QString number = url.path(QUrl::FullyEncoded);
    bool digit = false;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'+' && c != u'-')
            return false;
    }
    return digit;
}

void RichTextLabel::openServerLink(const QUrl& url)
{
    // A telephone address that the platform cannot open falls through to openWebAddress, which
    // only logs it because its scheme is not a web one.
    if (isTelephoneAddress(url) && PavoApplication::shared().canOpenURL(url)) {
        PavoApplication::shared().openURL(url);
        return;
    }
    openWebAddress(url);
}

void RichTextLabel::openWebAddress(const QUrl& url)
{
    if (isWebAddress(url))
        PavoApplication::shared().openURL(url);
    else
        qCInfo(lcRichText).noquote() << "not opened: an address of scheme"
                                     << (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme());
}

void RichTextLabel::showServerText(const AttributedText& text, const QList<MarkupImage>& images,
                                   RichTextLabelDelegate* delegate)
{
    // Has to come first: it clears the custom links, and addCustomLink checks its ranges against
    // the new text.
    setAttString(text, images);
    // The text's links are found once: when the label finds links itself it has them already.
    const QList<RichTextLink> links = detectLinks_ ? detected_ : webLinks(text.string());
    for (const RichTextLink& link : links)
        if (isWebAddress(link.url))
            addCustomLink(link.url, link.location, link.length);
    setDelegate(delegate);
    setUnderlineLinks(true);
    // The picture records are written while the layout is built, so the layout must exist before
    // imageInfoArr_ is tested and handed on.
    layoutTextNow();
    if (imageInfoArr_.isEmpty())
        return;
    auto* pictures = new CSImageView(bounds());
    pictures->setImageInfoArr(imageInfoArr_);
    pictures->initImageArr();
    addSubview(pictures);
}

RichTextLabel::RichTextLabel(QWidget* parent) : RichTextLabel(QRectF(), parent) {}

RichTextLabel::RichTextLabel(const QRectF& frame, QWidget* parent) : View(parent), font_(Font::system(style::typeTitle))
{
    setFrame(frame);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change when hovering over a link.
    setMouseTracking(true);
}

RichTextLabel::~RichTextLabel() = default;

QList<RichTextLink> RichTextLabel::webLinks(QStringView text)
{
    QList<RichTextLink> links;
    const QLatin1StringView separator("://");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        qsizetype letters = at;
        while (letters > from && text[letters - 1] >= u'a' && text[letters - 1] <= u'z')
            --letters;
        // The leftmost start whose letters up to "://" are schemes. Each letter is looked
        // at for one "://" only: the next search starts past this one.
        const qsizetype start = schemeRunStart(text, letters, at);
        if (start < 0) {
            // Letters without a scheme in front of "://" make no link; the search goes on behind
            // the colon.
            from = at + 1;
            continue;
        }
        qsizetype end = at + separator.size();
        while (end < text.size() && !text[end].isSpace())
            ++end;
        links.append(RichTextLink{QUrl(text.sliced(start, end - start).toString()), int(start), int(end - start)});
        // Continuing behind the whole address means that a second "://" within it does not start
        // another link.
        from = end;
    }
    return links;
}

// Takes each group of digit runs joined by "-" as a whole and accepts it by the number and length
// of its runs and by its first digits. Positions refer to the text as written, while the address
// holds the digits alone.
QList<RichTextLink> RichTextLabel::telephoneNumbers(QStringView text)
{
    QList<RichTextLink> numbers;
    auto digitsFrom = [&](qsizetype i) {
        qsizetype j = i;
        // isDigit also accepts digits of other scripts; the limit of 128 keeps the ASCII ones
        // only.
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        return j - i;
    };
    auto add = [&](qsizetype from, qsizetype length) {
        QString digits;
        for (QChar c : text.sliced(from, length))
            if (c != u'-')
                digits += c;
        // For "010-1234567" the address becomes "tel:0101234567", but the length stays 11 so that
        // the dash is part of the tappable stretch.
        numbers.append(RichTextLink{QUrl(QStringLiteral("tel:") + digits), int(from), int(length)});
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = digitsFrom(i);
        if (n == 0) {
            ++i;
            continue;
        }
        // A run right after a digit of another script, or a "-" that joins it to digits
        // before, is no number of its own.
        const bool joined = i > 0 && (text[i - 1].isDigit() || (text[i - 1] == u'-' && i > 1 && text[i - 2].isDigit()));
        qsizetype end = i + n;
        // Runs joined by "-": "010-1234567", "400-123-4567".
        QList<qsizetype> runs{n};
        while (end + 1 < text.size() && text[end] == u'-' && digitsFrom(end + 1) > 0) {
            runs << digitsFrom(end + 1);
            end += 1 + runs.last();
        }
        // After the loop a digit here can only be of another script, and a "-" has no ASCII digit
        // behind it. Either one disqualifies the group, so "1234567-" is no number.
        const bool followed = end < text.size() && (text[end].isDigit() || text[end] == u'-');
        if (!joined && !followed) {
            const QStringView first = text.sliced(i, n);
            const bool service = first.startsWith(u"400") || first.startsWith(u"800");
            bool number = false;
            // A single run passes with 7 or 8 digits, with 11 that start with 13, 15 or 18, or
            // with 10 that start with 400 or 800. "13800000000" is accepted, "12800000000" is not.
            if (runs.size() == 1)
                number = n == 7 || n == 8 || (n == 11 && first[0] == u'1' && QStringView(u"358").contains(first[1])) ||
                         (n == 10 && service);
            else if (runs.size() == 2)
                number = first[0] == u'0' && (runs[0] == 3 || runs[0] == 4) && (runs[1] == 7 || runs[1] == 8);
            else if (runs.size() == 3)
                number = service && runs[0] == 3 && runs[1] == 3 && runs[2] == 4;
            if (number)
                add(i, end - i);
        }
        // A refused group is skipped whole, so its tail is not tried alone: "12-1234567" yields
        // nothing, although "1234567" by itself would pass.
        i = end;
    }
    return numbers;
}

// ---- text ----

void RichTextLabel::setAttributedText(const AttributedText& text)
{
    text_ = text;
    // Custom links are positions in the old text and mean nothing in the new one.
    customLinks_.clear();
    textChanged();
}

void RichTextLabel::setAttString(const AttributedText& text, const QList<MarkupImage>& images)
{
    images_ = images;
    setAttributedText(text);
}

void RichTextLabel::setFont(const QFont& font)
{
    // A font changes widths and line breaks, so the layout has to go. Colours are read while
    // painting, which is why their setters only ask for a repaint.
    font_ = font;
    invalidateLayout();
}

void RichTextLabel::setTextColor(const QColor& c)
{
    textColor_ = c;
    update();
}

void RichTextLabel::setNumberOfLines(int n)
{
    // A negative count becomes 0, which textLayout treats as no limit.
    numberOfLines_ = std::max(0, n);
    invalidateLayout();
}

void RichTextLabel::textChanged()
{
    // Detected links always belong to the current text and setting; with detection off the list
    // stays empty.
    detected_.clear();
    if (detectLinks_) {
        const QString plain = text_.string();
        // The unfiltered list is kept for the overlap test below, so digits inside an ftp or file
        // address are not offered as a telephone number either.
        const QList<RichTextLink> web = webLinks(plain);
        for (const RichTextLink& l : web)
            if (isWebAddress(l.url))
                detected_.append(l);
        // Numbers only where something dials them; none inside a web address.
        if (PavoApplication::shared().canOpenURL(QUrl(QStringLiteral("tel:10086"))))
            for (const RichTextLink& n : telephoneNumbers(plain))
                if (std::none_of(web.begin(), web.end(), [&](const RichTextLink& w) {
                        // Two half-open ranges overlap when each begins before the other ends: an
                        // address at 4 to 14 and digits at 10 to 17 do, since 10 < 14 and 4 < 17.
                        return n.location < w.location + w.length && w.location < n.location + n.length;
                    }))
                    detected_.append(n);
    }
    invalidateLayout();
}

void RichTextLabel::invalidateLayout()
{
    layout_.reset();
    update();
}

// ---- links ----

void RichTextLabel::addCustomLink(const QUrl& url, int location, int length)
{
    // A range that does not lie within the text is dropped without notice: in a text of 10
    // characters, location 8 with length 3 would end at 11.
    if (location < 0 || length <= 0 || location + length > text_.length())
        return;
    customLinks_.append(RichTextLink{url, location, length});
    update();
}

void RichTextLabel::setAutomaticallyAddsLinks(bool on)
{
    detectLinks_ = on;
    // Runs detection again at once, so switching it off also removes the links found before.
    textChanged();
}

void RichTextLabel::setUnderlineLinks(bool on)
{
    underlineLinks_ = on;
    update();
}

void RichTextLabel::setLinkColor(const QColor& c)
{
    linkColor_ = c;
    update();
}

std::optional<RichTextLink> RichTextLabel::linkAt(int index) const
{
    if (index < 0)
        return std::nullopt;
    // Custom links win over detected ones where both cover a character.
    for (const RichTextLink& l : customLinks_)
        if (l.contains(index))
            return l;
    for (const RichTextLink& l : detected_)
        if (l.contains(index))
            return l;
    return std::nullopt;
}

std::optional<RichTextLink> RichTextLabel::linkAtPoint(const QPointF& point)
{
    return linkAt(textLayout().indexAt(point));
}

QColor RichTextLabel::colourOfLink(const RichTextLink& link)
{
    // An invalid colour from the delegate means it has no preference, and the label's own link
    // colour is used.
    if (delegate_)
        if (const QColor c = delegate_->colorForLink(this, link); c.isValid())
            return c;
    return linkColor_;
}

void RichTextLabel::followLink(const RichTextLink& link)
{
    // The delegate can veto the link; without a delegate it is followed.
    if (delegate_ && !delegate_->attributedLabelShouldFollowLink(this, link))
        return;
    openServerLink(link.url);
}

// ---- layout ----

const RichTextLayout& RichTextLabel::textLayout()
{
    if (!layout_) {
        // A frame without height passes 0, the same value sizeThatFits uses to measure the text.
        const double maxHeight = frame().height() > 0 ? frame().height() : 0;
        layout_ = RichTextLayout::layout(text_, frame().width(), maxHeight, font_);
        if (numberOfLines_ > 0 && int(layout_->lines().size()) > numberOfLines_) {
            const RichTextLayout::Line& last = layout_->lines()[size_t(numberOfLines_ - 1)];
            layout_ = RichTextLayout::layout(text_, frame().width(), last.top + last.height(), font_);
        }
        // Picture frames depend on the layout, so old ones must not survive it, even when the
        // label now has no pictures.
        imageInfoArr_.clear();
        rects_.clear();
        if (!images_.isEmpty())
            attachImagesWithFrame(*layout_, images_);
    }
    return *layout_;
}

double RichTextLabel::heightForText(const AttributedText& text, double width, const QFont& font)
{
    return RichTextLayout::heightFor(text, width, font);
}

QSizeF RichTextLabel::sizeThatFits(const QSizeF& size) const
{
    const double width = size.width() > 0 ? size.width() : frame().width();
    // The width asked about may differ from the frame's, so this measures with a layout of its own
    // and leaves the cached one alone.
    const RichTextLayout l = RichTextLayout::layout(text_, width, 0, font_);
    double w = 0;
    for (const RichTextLayout::Line& line : l.lines())
        w = std::max(w, line.width);
    return QSizeF(std::ceil(w), std::ceil(l.height()));
}

void RichTextLabel::layoutSubviews()
{
    // Wrapping and the height limit follow the frame, so a layout made for the former size cannot
    // be kept.
    invalidateLayout();
}

QString RichTextLabel::frameText(const QRectF& f)
{
    // Gives, for example, "{{0, 10}, {20.5, 10}}", the form that frameFromText reads back.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(QString::number(f.x(), 'g', 12), QString::number(f.y(), 'g', 12), QString::number(f.width(), 'g', 12),
             QString::number(f.height(), 'g', 12));
}

QRectF RichTextLabel::frameFromText(const QString& text)
{
    // "{{x, y}, {w, h}}": the four numbers between the braces and commas.
    QList<double> v;
    // Splitting at the commas leaves parts such as "{{0" and " 10}", from which braces and white
    // space are stripped at both ends. A part that is not a number, or a count other than four,
    // gives an empty rectangle.
    for (QStringView part : QStringView(text).tokenize(u',')) {
        bool ok = false;
        while (!part.isEmpty() && (part.front() == u'{' || part.front().isSpace()))
            part = part.sliced(1);
        while (!part.isEmpty() && (part.back() == u'}' || part.back().isSpace()))
            part.chop(1);
        const double d = part.toDouble(&ok);
        if (!ok)
            return QRectF();
        v.append(d);
    }
    return v.size() == 4 ? QRectF(v[0], v[1], v[2], v[3]) : QRectF();
}

// Walks runs and records side by side, so the records must be in ascending order of location: k
// moves on only after a match, and a record that matches nowhere holds back those behind it. A
// stretch of a run takes at most one record.
void RichTextLabel::attachImagesWithFrame(const RichTextLayout& layout, const QList<MarkupImage>& images)
{
    imageInfoArr_.clear();
    rects_.clear();
    if (images.isEmpty() || layout.lines().empty())
        return;
    const double labelHeight = frame().height();
    const auto& runs = text_.runs();
    qsizetype k = 0;
    // Each shown run in order, cut at the lines; a record whose location falls inside one
    // gets that stretch's box.
    for (const RichTextLayout::Line& line : layout.lines()) {
        const int lineEnd = line.start + line.length;
        for (int r = std::max(0, text_.runIndexAt(line.start)); r < runs.size() && k < images.size(); ++r) {
            const AttributedText::Run& run = runs[r];
            if (run.location >= lineEnd)
                break;
            // The part of the run on this line, with b exclusive: a run from 5 to 15 on a line
            // from 10 to 20 gives 10 to 15.
            const int a = std::max(run.location, line.start), b = std::min(run.location + run.length, lineEnd);
            const int location = images[k].location;
            if (location < a || location >= b)
                continue;
            QRectF view;
            if (run.style.isBox) {
                // Where the layout placed the box (a character of its own), its side clamped.
                for (const RichTextLayout::Box& box : layout.boxes())
                    if (box.index == run.location)
                        view = box.rect;
            } else {
                // A record that points at ordinary text gets the rectangle of that text: the sum
                // of its advances wide, and from ascent to descent high.
                const QFontMetricsF m(RichTextLayout::fontFor(run.style, font_));
                double width = 0;
                for (int i = a; i < b; ++i)
                    width += layout.advanceOf(i);
                view = QRectF(layout.xOf(a), line.baseline() - m.ascent(), width, m.ascent() + m.descent());
            }
            // The record's frame counts y upwards from the label's bottom: in a label 100 high, a
            // box with its top at 20 and height 10 gets y = 100 - 30 = 70.
            const QRectF engine(view.x(), labelHeight - view.bottom(), view.width(), view.height());
            imageInfoArr_.append(QVariant(QVariantList{images[k].fileName, frameText(engine), images[k].type}));
            ++k;
        }
    }
    // Turns each stored frame back to top-down coordinates for hit testing; 70 from the example
    // above becomes 100 - 70 - 10 = 20. One rectangle is appended per record, so both lists share
    // their indexes, which mousePressEvent relies on.
    for (const QVariant& entry : std::as_const(imageInfoArr_)) {
        const QRectF f = frameFromText(entry.toList().value(1).toString());
        rects_.append(QRectF(f.x(), labelHeight - f.y() - f.height(), f.width(), f.height()));
    }
}

// ---- drawing ----

void RichTextLabel::paintEvent(QPaintEvent* e)
{
    View::paintEvent(e);
    const RichTextLayout& layout = textLayout();
    if (layout.lines().empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString& s = text_.string();
    const auto& runs = text_.runs();
    QList<RichTextLink> links = customLinks_;
    links.append(detected_);
    for (const RichTextLayout::Line& line : layout.lines()) {
        int end = line.start + line.length;
        // Line and paragraph separators at the end belong to the line's range but must not reach
        // drawText as characters.
        while (end > line.start && (s[end - 1] == u'\n' || s[end - 1] == u'\r' || s[end - 1] == QChar(0x2028) ||
                                    s[end - 1] == QChar(0x2029)))
            --end;
        // Cut the line where a run or a link begins or ends.
        std::set<int> cuts{line.start, end};
        // A run that began on an earlier line is cut at this line's start instead of its own.
        for (int r = std::max(0, text_.runIndexAt(line.start)); r < runs.size() && runs[r].location < end; ++r)
            cuts.insert(std::max(runs[r].location, line.start));
        for (const RichTextLink& l : std::as_const(links))
            for (int c : {l.location, l.location + l.length})
                if (c > line.start && c < end)
                    cuts.insert(c);
        // Each pair of neighbouring cuts is a piece with one style and one link at most, so its
        // first character speaks for all of it. A line from 0 to 20 with a run starting at 8 and a
        // link from 5 to 12 is drawn as 0-5, 5-8, 8-12 and 12-20.
        for (auto it = cuts.begin(); it != cuts.end() && std::next(it) != cuts.end(); ++it) {
            const int a = *it, b = *std::next(it);
            const TextStyle& st = runs[text_.runIndexAt(a)].style;
            if (st.isBox)
                continue;
            const std::optional<RichTextLink> link = linkAt(a);
            const QFont f = RichTextLayout::fontFor(st, font_);
            // A link's colour beats the run's, and the label's text colour fills in where the run
            // has none.
            QColor colour = link ? colourOfLink(*link) : (st.color.isValid() ? st.color : textColor_);
            const QPointF at(layout.xOf(a), line.baseline());
            const QString piece = s.mid(a, b - a);
            if (st.strokeWidth != 0) {
                QPainterPath path;
                path.addText(at, f, piece);
                // The sign picks the mode: a negative width fills the glyphs and outlines them, a
                // positive one draws the outline alone.
                if (st.strokeWidth < 0)
                    p.fillPath(path, colour);
                // The width is a percentage of the font size: -3 at 24 pixels gives an outline of
                // 0.72.
                const double outline = std::abs(st.strokeWidth) / 100.0 * f.pixelSize();
                p.strokePath(path, QPen(st.strokeColor, outline));
            } else {
                p.setFont(f);
                p.setPen(colour);
                p.drawText(at, piece);
            }
            if (link && underlineLinks_) {
                double width = 0;
                for (int i = a; i < b; ++i)
                    width += layout.advanceOf(i);
                // On a pixel row of its own, so that it is drawn crisp.
                const double y = std::floor(line.baseline() + std::max(1.0, QFontMetricsF(f).underlinePos())) + 0.5;
                p.setPen(QPen(colour, 1));
                p.drawLine(QPointF(at.x(), y), QPointF(at.x() + width, y));
            }
        }
    }
}

// ---- touches ----

void RichTextLabel::mousePressEvent(QMouseEvent* e)
{
    const QPointF point = e->position();
    // Links come before pictures: when a link lies under the pointer, no picture is reported.
    pressed_ = linkAtPoint(point);
    if (pressed_) {
        e->accept();
        return;
    }
    // Worked on as copies, because the delegate may change the text during the call and so empty
    // both lists.
    const QVariantList entries = imageInfoArr_;
    const QList<QRectF> rects = rects_;
    for (const QRectF& r : rects) {
        if (!r.contains(point))
            continue;
        const qsizetype i = rects.indexOf(r);
        if (delegate_ && i < entries.size())
            delegate_->imageTouched(entries[i].toList());
    }
    // Also reached after a picture was reported, so the press still goes on to the parent widget.
    e->ignore();
}

void RichTextLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (!pressed_) {
        e->ignore();
        return;
    }
    // Copied and cleared before the link is followed, so that no pressed link is left over
    // whatever the delegate does.
    const RichTextLink link = *pressed_;
    pressed_.reset();
    // The link counts as tapped only if the same one is under the pointer at release; sliding off
    // it cancels the tap.
    const std::optional<RichTextLink> under = linkAtPoint(e->position());
    if (under && *under == link)
        followLink(link);
}

void RichTextLabel::mouseMoveEvent(QMouseEvent* e)
{
    setCursor(linkAtPoint(e->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Ignored so that the parent can follow the movement as well.
    e->ignore();
}
