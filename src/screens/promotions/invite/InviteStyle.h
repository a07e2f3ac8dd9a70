#pragma once

#include "screens/promotions/invite/InviteFlow.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

#include <QColor>

// The invitation's and the award's look: a marked text's highlights as a label's coloured runs
// (their colours are the style sheet's and the screens' palette's).
namespace invite_style {

inline QList<ui::TextRun> highlightRuns(const InviteFlow::Marked& marked)
{
    QList<ui::TextRun> runs;
    for (const auto& [start, length] : marked.highlights) {
        ui::TextRun run;
        run.start = start;
        run.length = length;
        run.colour = style::giftCoral.color();
        runs << run;
    }
    return runs;
}

} // namespace invite_style
