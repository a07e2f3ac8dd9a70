#pragma once

#include <QString>

#include <memory>

// Receives the button an alert was closed with (0 the cancel button, 1 the confirm one).
class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    virtual void alertClickedButtonAtIndex(int tag, int buttonIndex) = 0;
};

// A shown progress alert; dismiss() takes it away.
class ProgressAlert {
public:
    virtual ~ProgressAlert() = default;
    virtual void dismiss() = 0;
};

// Shows the system's message boxes. The view toolkit implements it for the window; until
// it is installed, alerts go to the diagnostic log.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // An empty confirm title shows the cancel button only.
    virtual void showMessageBox(int tag, const QString& title, const QString& content, const QString& cancelTitle,
                                const QString& confirmTitle, AlertDelegate* delegate) = 0;
    virtual std::shared_ptr<ProgressAlert> showProcessBox(int tag, const QString& content, AlertDelegate* delegate) = 0;

    static AlertPresenter& shared();
    static void install(std::shared_ptr<AlertPresenter> presenter);
};

class LogAlertPresenter final : public AlertPresenter {
public:
    void showMessageBox(int tag, const QString& title, const QString& content, const QString& cancelTitle,
                        const QString& confirmTitle, AlertDelegate* delegate) override;
    std::shared_ptr<ProgressAlert> showProcessBox(int tag, const QString& content, AlertDelegate* delegate) override;
};
