#pragma once

#include "platform/DesktopNotifier.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace pavo::test {

// Takes every notification the desktop is asked to show ("title: body"), and what a click
// on each would do; with `answers` off it is a desktop without a notification service.
class RecordingNotifier final : public DesktopNotifier {
public:
    bool notify(const QString& title, const QString& body, std::function<void()> activated) override
    {
        if (!answers)
            return false;
        shown << title + ": " + body;
        clicks.push_back(std::move(activated));
        return true;
    }
    bool answers = true;
    QStringList shown;
    std::vector<std::function<void()>> clicks;
};

} // namespace pavo::test
