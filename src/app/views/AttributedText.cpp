/*
 * Builds a text and a parallel list of style runs that together cover it without gaps. Appending
 * extends both, and lookups search the runs by their start. Each run's location must equal the sum
 * of the lengths before it.
 */
#include "app/views/AttributedText.h"

#include <algorithm>

AttributedText::AttributedText(const QString& text, const TextStyle& style)
{
    append(text, style);
}

void AttributedText::append(QStringView text, const TextStyle& style)
{
    if (text.isEmpty())
        return;
    // Taken before the text grows, as it is the new run's start.
    const int at = length();
    text_.append(text);
    if (!style.isBox && !runs_.isEmpty() && runs_.last().style == style) {
        runs_.last().length += int(text.size());
        return;
    }
    runs_.append(Run{at, int(text.size()), style});
}

void AttributedText::appendBox(double width, double height)
{
    TextStyle box;
    box.isBox = true;
    box.boxWidth = width;
    box.boxHeight = height;
    runs_.append(Run{length(), 1, box});
    text_.append(QLatin1Char(' '));
}

void AttributedText::setFont(const QString& fontName, double size)
{
    for (Run& r : runs_) {
        r.style.fontName = fontName;
        r.style.fontSize = size;
    }
    // Neighbours that now look the same become one run.
    QList<Run> joined;
    joined.reserve(runs_.size());
    for (const Run& r : std::as_const(runs_)) {
        // Only lengths need adding, because neighbours are contiguous: runs 0-1 and 2-3 that
        // differed in size alone become one run at 0 of length 4.
        if (!r.style.isBox && !joined.isEmpty() && joined.last().style == r.style)
            joined.last().length += r.length;
        else
            joined.append(r);
    }
    runs_ = std::move(joined);
}

int AttributedText::runIndexAt(int index) const
{
    if (index < 0 || index >= length())
        return -1;
    // Finds the first run starting after the index and steps back one: with starts 0, 3, 5, index
    // 4 finds the third run and gives 1.
    const auto it = std::upper_bound(runs_.cbegin(), runs_.cend(), index,
                                     [](int i, const Run& r) { return i < r.location; });
    return int(it - runs_.cbegin()) - 1;
}

TextStyle AttributedText::styleAt(int index) const
{
    const int i = runIndexAt(index);
    return i < 0 ? TextStyle() : runs_[i].style;
}
