#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// Puts a contact on the home screen through the browser: a one-request HTTP server on
// 127.0.0.1 answers the browser with a redirect to a page made from the packaged
// template "shortcuts_contact.html" (a data URL), which the browser can add to the home
// screen and which opens the client through its URL scheme with the contact's record id.
//
// The server listens on the loopback address only, reads the request before answering,
// answers one request and stops. A watchdog on the scheduler restarts a server whose
// socket failed, at most 19 times in a row.
class DeskContactEngine {
public:
    using UrlOpener = std::function<void(const QString& url)>;
    // The display name of a record id ("" when there is none).
    using NameLookup = std::function<QString(int contactID)>;

    // Without a lookup the names come from ContactManager::shareInstance().
    explicit DeskContactEngine(NameLookup nameOf = {});
    ~DeskContactEngine();
    DeskContactEngine(const DeskContactEngine&) = delete;
    DeskContactEngine& operator=(const DeskContactEngine&) = delete;

    // Starts a server on `port` (0: a free port) after stopping a running one. Refused
    // (and logged) when both scheme and path are empty or the scheme is not a URL scheme.
    bool startServerWithPort(int port, const QString& schemName, const QString& htmlPath);
    void stopServer();
    // Serves the contact and opens http://localhost:<port> in the browser; nothing for -999.
    void createDeskContactWithContactID(int contactID);
    // The desktop's form of the shortcut: a launcher in the user's applications folder
    // (DesktopLauncher) with the contact's name ("陌生人" for none) and the icon data, which
    // opens the client with shortcutUrl(). False (and why) for -999, without a URL scheme, or
    // when it could not be written.
    bool createDesktopLauncherWithContactID(int contactID, QString* error = nullptr);
    // The URL a shortcut opens the client with: "<scheme>://contact?id=<record id>".
    static QString shortcutUrl(const QString& scheme, int contactID);
    // The watchdog's tick.
    void handleObserveServer();

    int port() const { return port_.load(); }
    bool isServing() const;
    int startCount() const { return startCount_.load(); }

    int contactID() const;
    void setContactID(int contactID);
    bool socketError() const { return socketError_.load(); }
    QByteArray headImageData() const;
    void setHeadImageData(const QByteArray& data);
    QString htmlResourcePath() const;
    void setHtmlResourcePath(const QString& path);
    QString mySchemName() const;
    void setMySchemName(const QString& scheme);

    // How a URL is opened in the browser (xdg-open by default; tests fetch it themselves).
    static void setUrlOpener(UrlOpener opener);

    // The page for a contact: the template filled with the scheme, the record id, the
    // icon (base64 text) and the HTML-escaped name ("陌生人" for none).
    static QString fillTemplate(const QString& templ, const QString& scheme, int contactID,
                                const QByteArray& iconData, const QString& name);

private:
    // The contact's display name, as the address book has it ("" for none).
    QString nameOfContact(int contactID) const;
    // The name a shortcut shows: "陌生人" for a name of spaces only.
    static QString shownName(const QString& name);
    bool openListener(int port);
    void closeServerLocked();
    void serve(int listenFd, int wakeFd);
    bool handleWebRequest(int connection);
    QByteArray answer();

    const NameLookup nameOf_;
    mutable std::mutex mutex_;  // the fields the server thread reads per request
    int contactID_ = -999;
    QByteArray headImageData_;
    QString htmlResourcePath_;
    QString mySchemName_;

    std::mutex serverMutex_;  // the server thread and its sockets
    std::thread server_;
    std::atomic<int> listenFd_{-1};
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> running_{false};
    std::atomic<bool> socketError_{false};
    std::atomic<int> port_{0};
    std::atomic<int> startCount_{0};
    int requestedPort_ = 0;
    TimerId observeTimer_ = 0;
};
