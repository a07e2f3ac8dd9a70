/*
 * Turns marked-up text into a label with tappable telephone numbers and web addresses and a
 * picture layer. The constructor makes a hidden label and passes it to creatAttributedLabel, which
 * parses the text, sets the links and the delegate, lays the text out and ends in drawImage.
 * Number matching works on run lengths counted once per text, so no position is scanned again for
 * each pattern. One picture layer is remembered per object.
 */
#include "app/views/CoreText.h"

#include "app/views/CSImageView.h"
#include "app/views/MarkupParser.h"
#include "ui/Font.h"

#include <vector>

namespace {

// Lengths of the runs that start at each index: digits, "1"s, and "3", "5" or "8"s.
struct Runs {
    std::vector<int> digits, ones, threeFiveEight;
    // Filled from the end, so each entry is one more than its right neighbour or 0: "1138" gives
    // digits 4 3 2 1 and ones 2 1 0 0. The extra last entry stays 0, so a lookup just past the
    // text is valid.
    explicit Runs(QStringView t) : digits(size_t(t.size()) + 1), ones(size_t(t.size()) + 1), threeFiveEight(size_t(t.size()) + 1)
    {
        for (qsizetype i = t.size() - 1; i >= 0; --i) {
            const QChar c = t[i];
            const size_t k = size_t(i);
            digits[k] = c.isDigit() ? digits[k + 1] + 1 : 0;
            ones[k] = c == u'1' ? ones[k + 1] + 1 : 0;
            threeFiveEight[k] = (c == u'3' || c == u'5' || c == u'8') ? threeFiveEight[k + 1] + 1 : 0;
        }
    }
};

// The length of a number of `a` digits, "-", `b` digits at i, or 0.
int dashed(QStringView t, const Runs& runs, qsizetype i, int a, int b)
{
    // A run longer than `a` has a digit where the dash must stand, so exactly `a` digits match; of
    // the digits after the dash only the first `b` are taken.
    if (runs.digits[size_t(i)] < a || i + a >= t.size() || t[i + a] != u'-' || runs.digits[size_t(i + a + 1)] < b)
        return 0;
    return a + 1 + b;
}

// "1+[358]+\d{9}" at i, as a backtracking match would find it first, or 0.
int mobile(const Runs& runs, qsizetype i)
{
    // The whole run of ones is used, since giving one back would put a 1 where a 3, 5 or 8 is
    // needed.
    const int ones = runs.ones[size_t(i)];
    if (ones == 0)
        return 0;
    const int eights = runs.threeFiveEight[size_t(i + ones)];
    if (eights == 0)
        return 0;
    // For "13800138000" the runs are 1, 2 ("38") and 8 digits, so take is min(2, 2 + 8 - 9) = 1
    // and the length 1 + 1 + 9 = 11.
    const int after = runs.digits[size_t(i + ones + eights)];
    // The most of the [358] run that still leaves nine digits after it.
    const int take = std::min(eights, eights + after - 9);
    return take >= 1 ? ones + take + 9 : 0;
}

} // namespace

CoreText::CoreText() : CoreText(QString::fromLatin1(kDefaultText)) {}

CoreText::CoreText(const QString& text)
{
    label_ = new RichTextLabel(QRectF(20, 20, 280, 43), this);
    label_->setHidden(true);
    label_->setNumberOfLines(0);
    creatAttributedLabel(text, label_);
}

CoreText::~CoreText() = default;

QList<RichTextLink> CoreText::phoneNumbers(QStringView t)
{
    QList<RichTextLink> out;
    const Runs runs(t);
    for (qsizetype i = 0; i < t.size();) {
        // The order matters: tried earlier, the plain 8-digit case would cut a mobile number
        // short. A match is skipped whole, so ranges do not overlap.
        int n = dashed(t, runs, i, 3, 7);
        if (n == 0)
            n = dashed(t, runs, i, 4, 8);
        if (n == 0)
            n = mobile(runs, i);
        if (n == 0 && runs.digits[size_t(i)] >= 8)
            n = 8;
        if (n == 0 && runs.digits[size_t(i)] >= 7)
            n = 7;
        if (n == 0) {
            ++i;
            continue;
        }
        const QString number = t.sliced(i, n).toString();
        out.append(RichTextLink{QUrl(QStringLiteral("tel:") + number), int(i), n});
        i += n;
    }
    return out;
}

QStringList CoreText::addHttpArr(const QString& text)
{
    QStringList out;
    for (const RichTextLink& l : RichTextLabel::webLinks(text))
        out.append(text.mid(l.location, l.length));
    return out;
}

QStringList CoreText::addPhoneNumArr(const QString& text)
{
    // Searches the text as given, tags included, unlike creatAttributedLabel, which searches the
    // parsed text.
    QStringList out;
    for (const RichTextLink& l : phoneNumbers(text))
        out.append(text.mid(l.location, l.length));
    return out;
}

void CoreText::creatAttributedLabel(const QString& text, RichTextLabel* label)
{
    if (!label)
        return;
    label->setNeedsDisplay();
    MarkupParser parser;
    AttributedText parsed = parser.attrStringFromMarkup(
        QStringLiteral("<font color='black' strokeColor='gray' face='Palatino'>%1").arg(transformString(text)));
    parsed.setFont(QStringLiteral(".Helvetica NeueUI"), 14);
    label->setBackgroundColor(ui::clearColor());
    label->setAttString(parsed, parser.images());
    // Links are found in the text as shown, so an address inside a tag makes none.
    const QString plain = parsed.string();
    for (const RichTextLink& l : phoneNumbers(plain))
        label->addCustomLink(l.url, l.location, l.length);
    for (const RichTextLink& l : RichTextLabel::webLinks(plain))
        label->addCustomLink(l.url, l.location, l.length);
    label->setDelegate(this);
    label->setUnderlineLinks(true);
    // Laid out before drawImage, which reads the label's image layout.
    label->layoutTextNow();
    drawImage(label);
}

void CoreText::drawImage(RichTextLabel* label)
{
    // Drawing into a second label disposes of the layer made for the first. The QPointer turns
    // null if the layer was already deleted with its label.
    if (imageLayer_)
        imageLayer_->dispose();
    imageLayer_ = new CSImageView(QRectF(QPointF(0, 0), label->frame().size()));
    imageLayer_->setImageInfoArr(label->imageInfoArr());
    imageLayer_->initImageArr();
    label->addSubview(imageLayer_);
    label->sendSubviewToBack(imageLayer_);
}

void CoreText::creatLabelArr()
{
    RichTextLabel empty(QRectF(0, 0, 0, 0));
    empty.setNumberOfLines(0);
    MarkupParser parser;
    empty.setAttString(parser.attrStringFromMarkup(QString("")), parser.images());
}

bool CoreText::attributedLabelShouldFollowLink(RichTextLabel* label, const RichTextLink& link)
{
    (void)label;
    RichTextLabel::openServerLink(link.url);
    // The link has been opened here, so the label is told not to follow it.
    return false;
}
