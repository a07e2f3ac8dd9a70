#pragma once

#include "platform/AlertPresenter.h"

#include <QString>

#include <memory>
#include <vector>

namespace pavo::test {

// An alert presenter that shows nothing and keeps every message box it was asked for, in
// order; progress boxes are declined.
class RecordingAlerts final : public AlertPresenter {
public:
    struct Shown {
        int tag;
        QString title, content, cancel, confirm;
    };
    void showMessageBox(int tag, const QString& title, const QString& content, const QString& cancel,
                        const QString& confirm, AlertDelegate*) override
    {
        shown.push_back({tag, title, content, cancel, confirm});
    }
    std::shared_ptr<ProgressAlert> showProcessBox(int, const QString&, AlertDelegate*) override { return nullptr; }

    std::vector<Shown> shown;
};

} // namespace pavo::test
