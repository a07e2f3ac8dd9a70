/*
 * Gives the process one shared alert presenter, with a default that writes alerts to the log
 * instead of showing them. The default never calls a delegate, so code that waits for a button
 * press gets no answer from it.
 */
#include "platform/AlertPresenter.h"

#include "platform/Installed.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcAlert, "pavo.alert")

namespace {
Installed<AlertPresenter>& installedPresenter()
{
    static Installed<AlertPresenter> presenter([] { return std::make_shared<LogAlertPresenter>(); });
    return presenter;
}

class LoggedProgress final : public ProgressAlert {
public:
    explicit LoggedProgress(int tag) : tag_(tag) {}
    void dismiss() override { qCInfo(lcAlert) << "progress" << tag_ << "dismissed"; }

private:
    int tag_;
};
} // namespace

AlertPresenter& AlertPresenter::shared()
{
    return installedPresenter().get();
}

void AlertPresenter::install(std::shared_ptr<AlertPresenter> presenter)
{
    installedPresenter().install(std::move(presenter));
}

void LogAlertPresenter::showMessageBox(int tag, const QString& title, const QString& content,
                                       const QString& cancelTitle, const QString& confirmTitle, AlertDelegate*)
{
    // The texts are filled in by one multi-argument call, so a %1 inside a title is not taken for
    // a placeholder. Tag 7 with the buttons No and Yes gives "alert 7: [title] content (No /
    // Yes)"; an empty confirm title leaves (No).
    qCInfo(lcAlert).noquote() << QString("alert %1: [%2] %3 (%4%5)")
                                     .arg(tag)
                                     .arg(title, content, cancelTitle,
                                          confirmTitle.isEmpty() ? QString() : " / " + confirmTitle);
}

std::shared_ptr<ProgressAlert> LogAlertPresenter::showProcessBox(int tag, const QString& content, AlertDelegate*)
{
    qCInfo(lcAlert).noquote() << QString("progress %1: %2").arg(tag).arg(content);
    return std::make_shared<LoggedProgress>(tag);
}
