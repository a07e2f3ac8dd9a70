#include "platform/AlertPresenter.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcAlert, "pavo.alert")

namespace {
std::mutex& alertMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<AlertPresenter>& installedPresenter()
{
    static std::shared_ptr<AlertPresenter> p;
    return p;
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
    std::lock_guard lk(alertMutex());
    auto& p = installedPresenter();
    if (!p)
        p = std::make_shared<LogAlertPresenter>();
    return *p;
}

void AlertPresenter::install(std::shared_ptr<AlertPresenter> presenter)
{
    std::lock_guard lk(alertMutex());
    installedPresenter() = std::move(presenter);
}

void LogAlertPresenter::showMessageBox(int tag, const QString& title, const QString& content,
                                       const QString& cancelTitle, const QString& confirmTitle, AlertDelegate*)
{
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
