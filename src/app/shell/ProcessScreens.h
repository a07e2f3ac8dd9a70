#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace ui {
class ViewController;
} // namespace ui

// The screens that live for the process, one of each class (the recharge and More tabs): made
// on first use and kept while the process runs, never destroyed by the program itself (no
// widget outlives the application object at exit). A driver that ends its client and starts
// another in the same process stands for a new process: the application's reset lets these
// screens go with the client that is gone (release). Main thread only.
class ProcessScreens {
public:
    ProcessScreens() = delete;

    // The one screen of class T.
    template <typename T>
    static std::shared_ptr<T> screen()
    {
        return std::static_pointer_cast<T>(
            screenOf(typeid(T), [] { return std::static_pointer_cast<ui::ViewController>(std::make_shared<T>()); }));
    }
    // Every one let go: the next asked for is new.
    static void release();

private:
    static std::shared_ptr<ui::ViewController> screenOf(std::type_index type,
                                                         const std::function<std::shared_ptr<ui::ViewController>()>& make);
};
