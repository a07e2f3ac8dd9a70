#pragma once

#include <QList>
#include <QString>

#include <optional>

// The guides' menu and what each guide shows: a packaged text (or the server's invitation
// rules), its title, and the button that leads to a related page of the page table.
namespace RaidersFlow {

constexpr int kTariffRow = 1;
constexpr int kUseRow = 2;
constexpr int kRechargeRow = 3;
constexpr int kAwardRuleRow = 4;
constexpr int kSuggestRow = 6;

struct Row {
    int tag;
    QString title;
};
// Section 1: tariffs, use, recharge, and the invitation rules while the feature switch is
// on; section 2 (no title): suggestions.
QList<QList<Row>> model(bool featureSwitch);

struct Guide {
    QString title;
    QString filePath;  // a packaged text; null for the server's text
    QString content;   // the server's text
    QString buttonTitle;
    QString buttonPage;  // a key of the page table
    int type;            // 0 a file, 1 a given text
};
// The guide of a row (none for a tag of no guide); the tariff and recharge guides read the
// application-store texts while the feature switch is off.
std::optional<Guide> guideFor(int tag, bool featureSwitch);

// The packaged help text's path ("helpText.txt"); null when the package has none.
QString helpTextPath();

} // namespace RaidersFlow
