#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
namespace ui {
class ProgressHUD;
}

// One request of a screen to the platform's API server, behind the screen's progress box:
//
//   ScreenRequest backup_{kBackupRequestType};   // a member of the screen
//
//   backup_.send(view(), {{"data", form}}, [this](const ScreenRequest::Reply& reply, ScreenRequest::Ending&) {
//       if (reply.succeeded())
//           contactBackupInfo();
//   });
//
// The box always ends: when "result" is 0 as a success with the server's "reason"; for any
// other result as an error with the "reason"; and as an error with the failure text
// ("请检查您的网络后重试") when the reply has no integer "result" or no "reason" to show. The handler
// runs first and may change how it ends. The helper acts only on the end of its own request:
// a reply to another request of the type never reaches it. When another request of the type
// replaces its request, or the request is stopped, the box goes away without a text and the
// handler is not called. Destroying the helper (with its screen) stops its wait, not the
// request. Main thread only.
class ScreenRequest {
public:
    // A reply as the helper reads it.
    struct Reply {
        QVariantMap map;
        bool hasResult = false;  // an integer "result" present
        qint64 result = -1;      // its integer value
        QString reason;          // "reason" as text, "" when none
        bool succeeded() const { return hasResult && result == 0; }
    };
    // How the progress box ends.
    struct Ending {
        bool success = false;
        QString text;
        double seconds = 1.0;  // how long the text stays before the box goes
        bool silent = false;   // the box goes at once, with no mark and no text
        // The handler goes on with work of its own behind the box (a restore of 50,000
        // contacts): the box stays until end().
        bool later = false;
    };
    using Handler = std::function<void(const Reply& reply, Ending& ending)>;

    explicit ScreenRequest(int requestType);
    ~ScreenRequest();
    ScreenRequest(const ScreenRequest&) = delete;
    ScreenRequest& operator=(const ScreenRequest&) = delete;

    int requestType() const { return requestType_; }
    // The box's text while it waits (the string table's "data_input" unless set).
    void setProgressText(const QString& text) { progressText_ = text; }
    // How long the ending's text stays (1 s unless set; a handler may change it per reply).
    void setEndingSeconds(double seconds) { endingSeconds_ = seconds; }

    // Sends the request (method 0 POST, 1 GET; info as the facade takes it: "data") and shows
    // a blocking progress box over `view` until it ends; no box for a null view. A request of
    // the helper still outstanding is replaced.
    void send(QWidget* view, const QVariantMap& info, Handler handler, int method = 0);
    bool isWaiting() const;
    // Stops the outstanding request: the box goes, the handler is not called.
    void cancel();

    // Shows the box over `view` ahead of the request, while the screen makes what it sends
    // (off the main thread); the send that follows over that view takes it over.
    ui::ProgressHUD* showBox(QWidget* view);
    // The box while one shows: work behind it tells its progress there (setProgress).
    ui::ProgressHUD* box() const;
    // Ends the box of a reply whose handler said `later`, as `ending` says.
    void end(const Ending& ending);

    static Reply read(const QVariantMap& reply);
    // The ending a reply gives unless its handler changes it.
    static Ending endingOf(const Reply& reply, double seconds = 1.0);

private:
    struct Wait;
    static void finish(const std::shared_ptr<Wait>& wait, const std::optional<QVariantMap>& reply);
    static void endBox(const std::shared_ptr<Wait>& wait, const Ending& ending);

    int requestType_;
    QString progressText_;
    double endingSeconds_ = 1.0;
    std::shared_ptr<Wait> wait_;
    QPointer<ui::ProgressHUD> earlyBox_;  // shown by showBox, for the next send
};
