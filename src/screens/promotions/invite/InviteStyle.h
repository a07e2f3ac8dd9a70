#pragma once

#include "screens/promotions/invite/InviteFlow.h"
#include "ui/Label.h"

#include <QColor>

// The invitation's and the award's look: their colours, and a marked text's highlights as a
// label's coloured runs.
namespace invite_style {

inline const QColor screenGrey{246, 246, 246};
inline const QColor highlight{242, 120, 99};
inline const QColor darkText{54, 54, 54};
inline const QColor lightText{108, 108, 108};
inline const QColor band{89, 186, 252};
inline const QColor moneyRed{241, 30, 30};

inline QList<ui::TextRun> highlightRuns(const InviteFlow::Marked& marked)
{
    QList<ui::TextRun> runs;
    for (const auto& [start, length] : marked.highlights) {
        ui::TextRun run;
        run.start = start;
        run.length = length;
        run.colour = highlight;
        runs << run;
    }
    return runs;
}

} // namespace invite_style
