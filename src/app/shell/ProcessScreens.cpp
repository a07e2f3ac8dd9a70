#include "app/shell/ProcessScreens.h"

#include "ui/ViewController.h"

#include <map>

namespace {

using Screen = std::shared_ptr<ui::ViewController>;

// Never destroyed.
std::map<std::type_index, Screen>& held()
{
    static auto* screens = new std::map<std::type_index, Screen>();
    return *screens;
}

} // namespace

Screen ProcessScreens::screenOf(std::type_index type, const std::function<Screen()>& make)
{
    Screen& screen = held()[type];
    if (!screen)
        screen = make();
    return screen;
}

void ProcessScreens::release()
{
    // Moved out first: a screen's destructor may ask for another.
    std::map<std::type_index, Screen> released;
    released.swap(held());
    released.clear();
}
