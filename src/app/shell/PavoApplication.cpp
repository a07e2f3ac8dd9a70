/*
 * Moves the client through its life: launch() and run() start it, the followed window's events
 * shift it between Active, Inactive and Background, and finish() ends it once. Each transition
 * tests state_ first, so a repeated event does nothing. The way to and from Background leads
 * through Inactive, because enterBackground() resigns first and becomeActive() enters the
 * foreground first. The delegate must be set before launch(), or nothing starts. Beside this,
 * addresses are handed to the desktop and background tasks get a limited time, both independent of
 * state_.
 */
#include "app/shell/PavoApplication.h"

#include "app/shell/ProcessScreens.h"
#include "platform/LocalNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/SettingsStore.h"
#include "platform/XdgApplications.h"
#include "ui/AlertView.h"
#include "ui/EditMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLoggingCategory>
#include <QWindowStateChangeEvent>

Q_LOGGING_CATEGORY(lcApplication, "pavo.application")

PavoApplication& PavoApplication::shared()
{
    static PavoApplication* instance = new PavoApplication;  // lives for the process
    return *instance;
}

bool PavoApplication::launch(const QVariantMap& launchOptions)
{
    if (launched_ || !delegate_)
        return false;
    // Set before the delegate is called: a launch() from inside its launch method then ends at the
    // test above, and window events already count.
    launched_ = true;
    const QString title = QGuiApplication::applicationDisplayName();
    LocalNotificationService::shared().start(this, title.isEmpty() ? QStringLiteral("Pavo") : title);
    // The answer is only passed on to the caller. A false holds back neither the notification nor
    // the first activation.
    const bool ok = delegate_->didFinishLaunchingWithOptions(launchOptions);
    NotificationCenter::defaultCenter().post(kDidFinishLaunchingNotification, this, launchOptions);
    // The client starts in the foreground: the first activation follows the launch.
    becomeActive();
    return ok;
}

int PavoApplication::run(const QVariantMap& launchOptions)
{
    launch(launchOptions);
    int status = status_;
    // A terminate() during the launch comes before the loop runs, when QCoreApplication::exit()
    // has no effect. Entering exec() now would miss it, so the loop is skipped.
    if (!terminating_)
        status = QCoreApplication::exec();
    finish();
    return terminating_ ? status_ : status;
}

void PavoApplication::finish()
{
    if (finished_)
        return;
    finished_ = true;
    LocalNotificationService::shared().stop();
    if (delegate_) {
        // Told first, while the delegate's services still run; shutdown() then stops them.
        delegate_->applicationWillTerminate();
        delegate_->shutdown();
    }
    // Tasks still open are cancelled, not expired: their handlers do not run.
    for (auto& [id, task] : tasks_)
        Scheduler::shared().cancel(task.timer);
    tasks_.clear();
    // Changes the disk refused so far get one more try on the way out.
    SettingsStore::standard().flush();
}

void PavoApplication::becomeActive()
{
    if (state_ == ApplicationState::Background)
        enterForeground();
    if (state_ == ApplicationState::Active)
        return;
    state_ = ApplicationState::Active;
    if (delegate_)
        delegate_->applicationDidBecomeActive();
    NotificationCenter::defaultCenter().post(kDidBecomeActiveNotification, this);
}

void PavoApplication::resignActive()
{
    if (state_ != ApplicationState::Active)
        return;
    if (delegate_)
        delegate_->applicationWillResignActive();
    NotificationCenter::defaultCenter().post(kWillResignActiveNotification, this);
    // Changed after the calls, so that the delegate and the observers still see Active while it
    // resigns. The other transitions change the state first.
    state_ = ApplicationState::Inactive;
}

void PavoApplication::enterBackground()
{
    resignActive();
    if (state_ == ApplicationState::Background)
        return;
    state_ = ApplicationState::Background;
    if (delegate_)
        delegate_->applicationDidEnterBackground();
    NotificationCenter::defaultCenter().post(kDidEnterBackgroundNotification, this);
}

void PavoApplication::enterForeground()
{
    if (state_ != ApplicationState::Background)
        return;
    state_ = ApplicationState::Inactive;
    if (delegate_)
        delegate_->applicationWillEnterForeground();
}

void PavoApplication::followWindow(QWidget* window)
{
    // window_ is a QPointer, so a window destroyed in the meantime reads as null and has no filter
    // to remove.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window)
        window->installEventFilter(this);
}

bool PavoApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            // An activation of a minimised window is ignored; it would take the application out of
            // Background with nothing on the screen.
            if (!window_->isMinimized())
                becomeActive();
            break;
        case QEvent::WindowDeactivate:
            resignActive();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Hide:
        case QEvent::Show:
            windowStateChanged();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PavoApplication::windowStateChanged()
{
    if (!window_ || !launched_ || finished_)
        return;
    const bool away = window_->isMinimized() || window_->isHidden();
    if (away)
        enterBackground();
    else if (state_ == ApplicationState::Background) {
        // A window that comes back without the focus stays Inactive until its WindowActivate
        // arrives.
        enterForeground();
        if (window_->isActiveWindow())
            becomeActive();
    }
}

bool PavoApplication::handleOpenURL(const QUrl& url, const QString& sourceApplication)
{
    return delegate_ && delegate_->openURL(url, sourceApplication);
}

void PavoApplication::deliverLocalNotification(const QVariantMap& userInfo)
{
    if (delegate_)
        delegate_->didReceiveLocalNotification(userInfo);
}

void PavoApplication::didReceiveLocalNotification(const LocalNotification& notification, bool opened)
{
    if (!delegate_ || finished_)
        return;
    if (!opened) {
        delegate_->didReceiveLocalNotification(notification.userInfo);
        return;
    }
    // Either branch leaves the state Inactive for the delegate's call below. An Active application
    // resigns, and one already Inactive stays so.
    if (state_ == ApplicationState::Background)
        enterForeground();
    else
        resignActive();
    delegate_->didReceiveLocalNotification(notification.userInfo);
    if (window_) {
        // show() alone would leave a minimised window minimised.
        if (window_->isMinimized())
            window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    // Activates even without a followed window. If the window's own WindowActivate came first,
    // this finds Active and does nothing.
    becomeActive();
}

namespace {

constexpr char kNoBrowserTitle[] = "无法打开链接";
constexpr char kNoBrowserText[] = "本机没有可以打开链接的浏览器。请复制下面的地址，在浏览器中打开：\n%1";
constexpr char kCopyAddress[] = "复制地址";
constexpr char kNoBrowserOk[] = "知道了";

// Nothing on this desktop took a web address: the person is told, with the address to copy.
void showAddressToCopy(const QUrl& url)
{
    const QString address = url.toString();
    auto* alert = new ui::AlertView(QString::fromUtf8(kNoBrowserTitle), QString::fromUtf8(kNoBrowserText).arg(address), nullptr,
                                    QString::fromUtf8(kNoBrowserOk), {QString::fromUtf8(kCopyAddress)});
    // The address is captured by value, as the alert outlives this call and the caller's url may
    // not.
    alert->setOnClick([address](int index) {
        if (index == 1)
            ui::Pasteboard::setString(address);
    });
    alert->show();
}

} // namespace

bool PavoApplication::openURL(const QUrl& url)
{
    // An address without a scheme is refused: "example.com" parses as a relative path.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (opener_)
        return opener_(url);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (web && !XdgApplications::hasWebBrowser()) {
        qCInfo(lcApplication).noquote() << "no browser on this desktop for" << url.host();
        showAddressToCopy(url);
        return false;
    }
    // Another scheme goes to the program canOpenURL found for it (the desktop's opener,
    // which QDesktopServices needs, may not be there at all).
    if (!web && scheme != QLatin1String("file") && XdgApplications::handlerFor(scheme).isValid()) {
        QString why;
        if (XdgApplications::openUrl(url.toString(QUrl::FullyEncoded), &why))
            return true;
        qCWarning(lcApplication).noquote() << "cannot open a" << scheme << "address:" << why;
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    // A browser was found but the desktop did not open the address, so the person gets it to copy
    // here too.
    if (web)
        showAddressToCopy(url);
    return false;
}

bool PavoApplication::canOpenURL(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (checker_)
        return checker_(url);
    const QString scheme = url.scheme().toLower();
    // True is no promise of success: without a browser openURL() still returns false for a web
    // address.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return true;
    return XdgApplications::handlerFor(scheme).isValid();
}

PavoApplication::TaskId PavoApplication::beginBackgroundTask(std::function<void()> expirationHandler)
{
    // Ids count up from 1, which keeps 0 for kInvalidTask. reset() does not restart the count, so
    // an id from before it cannot end a later task.
    const TaskId id = nextTask_++;
    Task task;
    task.expiration = std::move(expirationHandler);
    // The timer holds the id and not the task, which may have ended by the time it fires.
    task.timer = Scheduler::shared().after(kBackgroundTaskLimitMs, [this, id] {
        auto it = tasks_.find(id);
        if (it == tasks_.end())
            return;
        // This timer has already fired; zero keeps endBackgroundTask() from cancelling it.
        it->second.timer = 0;
        // The handler ends the task; a handler that does not is ended for it.
        if (auto expiration = it->second.expiration)
            expiration();
        // The id is looked up afresh, because the handler may have erased the entry and left the
        // iterator dangling. The handler ran from a copy for the same reason.
        endBackgroundTask(id);
    });
    tasks_[id] = std::move(task);
    return id;
}

void PavoApplication::endBackgroundTask(TaskId id)
{
    auto it = tasks_.find(id);
    if (it == tasks_.end())
        return;
    if (it->second.timer)
        Scheduler::shared().cancel(it->second.timer);
    tasks_.erase(it);
}

void PavoApplication::terminate(int status)
{
    // The first status wins: terminate(2) followed by terminate(0) still ends with 2.
    if (terminating_)
        return;
    terminating_ = true;
    status_ = status;
    qCInfo(lcApplication) << "terminating with status" << status;
    if (terminateHandler_) {
        terminateHandler_(status);
        return;
    }
    // exit() of the loop, not of the process: run() then shuts down in order.
    QCoreApplication::exit(status);
}

void PavoApplication::reset()
{
    if (launched_)
        LocalNotificationService::shared().stop();
    // The client that is gone takes the screens it kept for its process with it.
    ProcessScreens::release();
    for (auto& [id, task] : tasks_)
        Scheduler::shared().cancel(task.timer);
    tasks_.clear();
    followWindow(nullptr);
    delegate_ = nullptr;
    state_ = ApplicationState::Inactive;
    launched_ = finished_ = terminating_ = false;
    status_ = 0;
    opener_ = nullptr;
    checker_ = nullptr;
    terminateHandler_ = nullptr;
}
