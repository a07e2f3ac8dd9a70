#pragma once

// Stand-ins for screens of other groups: a test that follows a row, a link or a page code to
// a screen it does not test checks it reached that screen without building it.
#include "app/shell/ScreenCatalogue.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>

namespace pavo::test {

// What the catalogue makes in place of a screen of class Screen.
template <typename Screen>
class StandIn : public ui::ViewController {};

template <typename Screen>
bool isStandIn(const ui::ViewController* screen)
{
    return dynamic_cast<const StandIn<Screen>*>(screen) != nullptr;
}

// The catalogue makes stand-ins of Screen under its entry: `entry` (one taken earlier), else
// the entry its group added (page codes, conditions, presentation and key kept), else a new
// entry with `options`.
template <typename Screen>
void standIn(std::optional<ScreenEntry> entry = std::nullopt, ScreenOptions options = {})
{
    if (!entry)
        entry = ScreenCatalogue::entry<Screen>();
    if (!entry) {
        ScreenCatalogue::add<Screen>(std::move(options));
        entry = ScreenCatalogue::entry<Screen>();
    }
    entry->factory = [] { return std::shared_ptr<ui::ViewController>(std::make_shared<StandIn<Screen>>()); };
    ScreenCatalogue::add(*entry);
}

} // namespace pavo::test
