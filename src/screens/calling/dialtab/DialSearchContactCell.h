#pragma once

#include "contact/T9ContactRecord.h"
#include "ui/TableViewCell.h"

#include <QList>

// One row of the dial-pad search results: the contact's name on the left and, on the right,
// the text that the typed digits matched, with the matched characters coloured.
class DialSearchContactCell : public ui::TableViewCell {
public:
    static const QColor kMatchColour;  // RGB (248, 79, 33)

    DialSearchContactCell(ui::CellStyle style, const QString& reuseIdentifier);

    // Fills both labels for one hit.
    void createCustomColorLabe(const T9ContactRecord& hit);

    // YES when a character lies in U+4E00 to U+9FFF.
    static bool isContainChinese(const QString& text);

    ui::Label* contactNameLab() const { return contactNameLab_; }
    ui::Label* phoneNumberLab() const { return phoneNumberLab_; }

private:
    ui::Label* contactNameLab_ = nullptr;
    ui::Label* phoneNumberLab_ = nullptr;
};

// The coloured runs of the matched part of one hit's second line (for tests and the cell).
// The engine counts positions in bytes of UTF-8; the runs are in characters of the text.
struct DialMatchColouring {
    QString text;
    QList<ui::TextRun> runs;
};
DialMatchColouring dialNameColouring(const T9ContactRecord& hit);
DialMatchColouring dialValueColouring(const T9ContactRecord& hit);
