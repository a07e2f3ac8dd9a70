/*
 * Shows one keypad search hit as a name and a value, with the matched part coloured.
 * createCustomColorLabe asks dialNameColouring and dialValueColouring for a text and its coloured
 * runs, chosen by the group in which the search found the match. Match ranges for names, numbers
 * and pinyin count UTF-8 bytes, so characterRange converts them to string positions first. A range
 * that does not fit its text leaves the text uncoloured.
 */
#include "screens/calling/dialtab/DialSearchContactCell.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

using namespace ui;

const QColor DialSearchContactCell::kMatchColour = rgb(248, 79, 33);

namespace {

// The characters of `text` that bytes [location, location + length) of its UTF-8 form
// cover; false when the bytes reach past the end. For ASCII text bytes and characters agree.
bool characterRange(const QString& text, quint32 location, quint32 length, int* start, int* count)
{
    // Added in 64 bits, so a large location plus length cannot wrap round to a small end.
    const quint64 end = quint64(location) + length;
    quint64 bytes = 0;
    int first = -1, last = -1;
    for (int i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        int units = 1;
        // A surrogate pair is one character of four UTF-8 bytes but takes two positions in the
        // string.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        const quint64 next = bytes + quint64(width);
        // The run starts at the first character that reaches past the location, even if the
        // location falls inside it.
        if (first < 0 && next > location)
            first = i;
        // The run ends with the last character that lies wholly before the end. In "a中b", location
        // 1 and length 3 give start 1 and count 1; with length 2 the middle character is cut, and
        // nothing is coloured.
        if (next <= end)
            last = i + units - 1;
        bytes = next;
        i += units;
    }
    if (end > bytes || first < 0 || last < first)
        return false;
    *start = first;
    *count = last - first + 1;
    return true;
}

QList<TextRun> matchRun(const QString& text, T9Range range)
{
    int start = 0, count = 0;
    if (range.length == 0 || !characterRange(text, range.location, range.length, &start, &count))
        return {};
    TextRun run;
    run.start = start;
    run.length = count;
    run.colour = DialSearchContactCell::kMatchColour;
    return {run};
}

} // namespace

DialMatchColouring dialNameColouring(const T9ContactRecord& hit)
{
    DialMatchColouring out{hit.strName(), {}};
    // A name with Chinese characters stays plain; the match is then coloured only in the value
    // beside it.
    if (DialSearchContactCell::isContainChinese(hit.strName()))
        return out;
    if (hit.searchGroup() == T9ContactRecord::GroupName)
        out.runs = matchRun(hit.strName(), hit.rangeMatch());
    return out;
}

// Phone and pinyin matches colour the value itself, a match on initials shows the full pinyin
// instead, and other hits show the value plain.
DialMatchColouring dialValueColouring(const T9ContactRecord& hit)
{
    const T9Range range = hit.rangeMatch();
    const quint32 group = hit.searchGroup();
    if ((group == T9ContactRecord::GroupPhone || group == T9ContactRecord::GroupPinyin) && range.length != 0)
        return {hit.strValue(), matchRun(hit.strValue(), range)};
    if (group == T9ContactRecord::GroupInitials && range.length != 0) {
        // The pinyin, with the initial letter of each matched syllable coloured in order.
        DialMatchColouring out{hit.strPinyinOfAcronym(), {}};
        const QString& initials = hit.strValue();
        const QString& pinyin = out.text;
        // Each search starts after the letter found before. For initials "ZS" and pinyin
        // "ZhangSan", Z is found at 0 and S, searched from 1, at 5.
        int from = 0;
        for (quint64 i = range.location; i < quint64(range.location) + range.length; ++i) {
            // A range longer than the initials ends the loop, and the letters coloured so far are
            // kept.
            if (i >= quint64(initials.size()))
                break;
            const int found = pinyin.indexOf(initials.at(int(i)), from, Qt::CaseInsensitive);
            if (found < 0)
                break;
            TextRun run;
            run.start = found;
            run.length = 1;
            run.colour = DialSearchContactCell::kMatchColour;
            out.runs.append(run);
            from = found + 1;
        }
        return out;
    }
    return {hit.strValue(), {}};
}

DialSearchContactCell::DialSearchContactCell(CellStyle style, const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    contactNameLab_ = new Label(QRectF(10, 3, 100, 32));
    contactNameLab_->setFont(Font::boldSystem(style::typeRow));
    contactNameLab_->setTextColor(Qt::black);
    contactNameLab_->setTextAlignment(TextAlignment::Left);
    contactNameLab_->setBackgroundColor(clearColor());
    contactNameLab_->setLineBreakMode(LineBreakMode::TruncateTail);
    contentView()->addSubview(contactNameLab_);

    // Starts at x 110, where the name's label ends (10 + 100), so a long name is truncated rather
    // than running into the number.
    phoneNumberLab_ = new Label(QRectF(110, 3, 160, 32));
    phoneNumberLab_->setFont(Font::boldSystem(style::typeRow));
    phoneNumberLab_->setTextColor(Qt::darkGray);
    phoneNumberLab_->setTextAlignment(TextAlignment::Left);
    phoneNumberLab_->setBackgroundColor(clearColor());
    phoneNumberLab_->setLineBreakMode(LineBreakMode::TruncateTail);
    contentView()->addSubview(phoneNumberLab_);
}

bool DialSearchContactCell::isContainChinese(const QString& text)
{
    // Tests single UTF-16 units, so ideographs stored as surrogate pairs do not count.
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// Sets text and runs of both labels for each hit, also when the runs are empty, so a reused cell
// is not left with the colours of its previous hit. The runs are positions in the new text and
// therefore follow it.
void DialSearchContactCell::createCustomColorLabe(const T9ContactRecord& hit)
{
    const DialMatchColouring name = dialNameColouring(hit);
    contactNameLab_->setText(name.text);
    contactNameLab_->setTextRuns(name.runs);
    const DialMatchColouring value = dialValueColouring(hit);
    phoneNumberLab_->setText(value.text);
    phoneNumberLab_->setTextRuns(value.runs);
}
