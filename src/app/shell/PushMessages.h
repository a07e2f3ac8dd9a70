#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class PavoClientDelegate;

// The pushes of the platform as the application delegate takes them: the push channel's
// token and its report, a push by the application's state (the push alert in the
// foreground, its page when it was tapped, a desktop notification behind other windows),
// the push alert's "look" and the report of an opened push. One for the application
// delegate. Main thread only.
class PushMessages {
public:
    explicit PushMessages(PavoClientDelegate& shell) : shell_(shell) {}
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
    // The push alert's button: its "look" follows the push the alert shows.
    void pushAlertClicked(int buttonIndex);

    // The push the alert shows: its redirect's type and its target (or its address).
    QString pushType() const { return pushType_; }
    QString pushTarget() const { return pushTarget_; }

private:
    // Tells the server which push was opened.
    void reportPush(const QString& id);

    PavoClientDelegate& shell_;
    QString pushType_, pushTarget_;
};
