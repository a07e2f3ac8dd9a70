#pragma once

#include "ui/AlertView.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>

class PageRouter;

namespace ui {
class Window;
}

// The pushes of the platform as the application delegate takes them: the push channel's
// token and its report, a push by the application's state (the push alert in the
// foreground, its page when it was tapped, a desktop notification behind other windows),
// the push alert's "look" and the report of an opened push. One for the application
// delegate, which it knows only through PushMessages::Shell; a push's page opens through the
// page router. Main thread only.
class PushMessages : private ui::AlertViewDelegate {
public:
    static constexpr int kPushAlertTag = 10003;

    // What the pushes ask of the shell around them.
    class Shell {
    public:
        virtual ~Shell() = default;
        // Sends a request of the platform's API by its type (the request road).
        virtual void sendRequest(int type, const QVariantMap& info) = 0;
        // Tells the platform the push token and whether alerts are allowed.
        virtual void reportPushToken() = 0;
        // A call is on: nothing interrupts it.
        virtual bool isCalling() const = 0;
        // An account id and its password are stored.
        virtual bool accountStored() const = 0;
        // The software's name the operator's configuration gives.
        virtual QString softwareName() const = 0;
        // The client's window (null before the launch built it).
        virtual ui::Window* window() const = 0;
    };

    PushMessages(Shell& shell, PageRouter& router) : shell_(shell), router_(router) {}
    PushMessages(const PushMessages&) = delete;
    PushMessages& operator=(const PushMessages&) = delete;

    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token, bool alertsEnabled);
    void didReceiveRemoteNotification(const QVariantMap& payload);
    void didResponseNotifications(const QVariantMap& payloadOrLaunchOptions);
    void showPushAlertView(const QVariantMap& payload);
    // A push handed over by a push channel on the desktop: in the foreground the push
    // alert; otherwise a desktop notification whose click follows the push as a tapped
    // one, or the push alert when no notification service answers.
    void deliverRemoteNotification(const QVariantMap& payload);

    // The push the alert shows: its redirect's type and its target (or its address).
    QString pushType() const { return pushType_; }
    QString pushTarget() const { return pushTarget_; }

private:
    // Tells the server which push was opened.
    void reportPush(const QString& id);
    // The push alert's button: its "look" follows the push the alert shows.
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int buttonIndex) override;

    Shell& shell_;
    PageRouter& router_;
    QString pushType_, pushTarget_;
    // A desktop notification's click checks that the pushes are still there.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
