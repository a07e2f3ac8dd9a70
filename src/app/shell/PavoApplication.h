#pragma once

#include "platform/LocalNotifications.h"
#include "ui/Weak.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <map>

// What the application object tells its delegate: the launch, the changes of the
// application state, local notifications and addresses handed to the client. Everything
// runs on the main thread.
class PavoApplicationDelegate : public ui::Referent {
public:
    virtual ~PavoApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions) = 0;
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationWillTerminate() {}
    virtual void didReceiveLocalNotification(const QVariantMap& userInfo) { (void)userInfo; }
    // The key of a local notification's user info that names the page code it opens.
    static constexpr char kLocalNotificationJumpPage[] = "kLocalNotificationJumpPage";
    // An address another program handed to the client; true when it was taken.
    virtual bool openURL(const QUrl& url, const QString& sourceApplication)
    {
        (void)url, (void)sourceApplication;
        return false;
    }
    // After the main loop has ended: stop the threads and close the stores, so that the
    // process ends with nothing running.
    virtual void shutdown() {}
};

enum class ApplicationState { Active, Inactive, Background };

// The handset's application object on the desktop. The application state follows the
// main window: active while it has the focus, inactive when another window takes it,
// in the background while it is minimised (or hidden); quitting is termination. The
// notifications of the framework are posted by name ("UIApplicationDidBecomeActiveNotification"
// after each activation, "UIApplicationDidFinishLaunchingNotification" after the launch).
class PavoApplication : public QObject, public LocalNotificationReceiver {
public:
    static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    // How long the system grants a background task before its expiration handler runs.
    static constexpr qint64 kBackgroundTaskLimitMs = 180000;
    using TaskId = int;
    static constexpr TaskId kInvalidTask = 0;

    static PavoApplication& shared();

    void setDelegate(PavoApplicationDelegate* delegate) { delegate_ = delegate; }
    PavoApplicationDelegate* delegate() const { return delegate_; }

    // The launch: the delegate's didFinishLaunchingWithOptions, then the did-finish-launching
    // notification with the launch options, then the first activation when the window has
    // the focus. From then on the main window's state is followed.
    bool launch(const QVariantMap& launchOptions = {});
    // launch(), the main loop, and after it the delegate's termination call and shutdown.
    // Returns the loop's status (what terminate() asked for).
    int run(const QVariantMap& launchOptions = {});
    // The delegate's termination call and shutdown, once (run() calls it after the loop).
    void finish();

    ApplicationState applicationState() const { return state_; }
    // The desktop's events, also for tests: the window got or lost the focus, was
    // minimised or came back.
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Follows this window's focus and minimising (the delegate's window, set at launch).
    void followWindow(QWidget* window);
    QWidget* followedWindow() const { return window_; }

    // Another program hands an address to the client.
    bool handleOpenURL(const QUrl& url, const QString& sourceApplication = QString());
    void deliverLocalNotification(const QVariantMap& userInfo);

    // The client's own notifications (LocalNotificationService, armed from the launch to
    // the end): one that falls due while the client is in front goes to the delegate as
    // it is; one the subscriber opens from the desktop reaches the delegate while the
    // application is inactive, as a handset's launch from a notification does, and then
    // the window comes to the front and becomes active.
    bool isInForeground() const override { return state_ == ApplicationState::Active; }
    void didReceiveLocalNotification(const LocalNotification& notification, bool opened) override;

    // Opens an address outside the client (the desktop's browser, dialler or mail
    // program). A web address that nothing on the desktop takes (no browser) is shown to the
    // person in an alert with a button that copies it. Tests put in their own opener.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
    bool openURL(const QUrl& url);
    // Whether some program takes the address: web and file addresses always (a browser or
    // the file manager), any other scheme only when the desktop registers a program for it
    // (an "x-scheme-handler/<scheme>" of its MIME associations; see XdgApplications.h), so
    // that a "tel:" address is offered only where something can dial it. Tests put in their
    // own answer.
    bool canOpenURL(const QUrl& url) const;
    using UrlChecker = std::function<bool(const QUrl&)>;
    void setUrlChecker(UrlChecker checker) { checker_ = std::move(checker); }

    // Background tasks: work the system lets finish after the client went to the
    // background. The expiration handler runs when the time granted is over.
    TaskId beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(TaskId id);
    bool isBackgroundTaskRunning(TaskId id) const { return tasks_.count(id) != 0; }
    int backgroundTaskCount() const { return int(tasks_.size()); }

    // Ends the client: the main loop returns `status` once the current work is done, and
    // the orderly shutdown follows (threads stopped, stores closed) before the process
    // exits. Never exits the process from inside running work.
    void terminate(int status);
    bool isTerminating() const { return terminating_; }
    int terminationStatus() const { return status_; }
    // Tests: what terminate() does instead of ending the loop.
    void setTerminateHandler(std::function<void(int)> handler) { terminateHandler_ = std::move(handler); }

    // Back to the state before any launch (tests).
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PavoApplication() = default;
    void windowStateChanged();

    ui::Weak<PavoApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    QPointer<QWidget> window_;
    bool launched_ = false;
    bool finished_ = false;
    bool terminating_ = false;
    int status_ = 0;
    UrlOpener opener_;
    UrlChecker checker_;
    std::function<void(int)> terminateHandler_;
    struct Task {
        std::function<void()> expiration;
        quint64 timer = 0;
    };
    std::map<TaskId, Task> tasks_;
    TaskId nextTask_ = 1;
};
