#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QLocalServer;

// One client per user's data: when the desktop's handler for the client's schemes starts
// the program with a URL (the wallet returning, say) while a client runs, the new process
// hands the URL to the running one and ends, and the running client takes it as a URL
// callback. The socket is the owner's only and is named after the data folder, so that
// clients of other folders (tests, other users) never meet.
class UrlForwarder : public QObject {
public:
    static constexpr qsizetype kMaxUrlBytes = 16 * 1024;

    UrlForwarder();
    ~UrlForwarder() override;

    // The local socket's name for the current configuration folder.
    static QString serverName();
    // Hands `url` to the client that listens; true when it answered that it took it.
    static bool forward(const QString& url, int timeoutMs = 2000);

    // Listens for URLs; `onUrl` runs on the main thread for each. False when another
    // client listens already or the socket cannot be made.
    bool listen(std::function<void(const QUrl&)> onUrl);

private:
    QLocalServer* server_ = nullptr;
    std::function<void(const QUrl&)> onUrl_;
};
