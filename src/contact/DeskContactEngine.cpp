/*
 * Brings a contact to the desktop in two ways: by installing a launcher directly, or by opening
 * the browser on a page served once from a loopback socket. For the page, openListener() starts a
 * thread that runs serve(), which answers one request with a redirect carrying the filled template
 * and then ends. A timer runs handleObserveServer() each second to reopen the listener after a
 * socket failure. mutex_ guards the contact, icon, path and scheme, serverMutex_ guards opening
 * and closing, and atomics carry the state between the threads.
 */
#include "contact/DeskContactEngine.h"

#include "contact/ContactManager.h"
#include "platform/DesktopLauncher.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QtDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcContact)

namespace {

// Counts failed reopenings in a row; a listener that opens sets the count back to 0.
constexpr int kMaxRestarts = 19;
// Applies to each wait for data. stopServer() joins the serving thread, so a silent connection can
// hold it up this long.
constexpr int kRequestTimeoutMs = 3000;
constexpr int kMaxRequestBytes = 16 * 1024;

// The opener is shared by all engines of the process, hence a lock outside the class.
std::mutex g_openerMutex;
DeskContactEngine::UrlOpener g_opener;

// toHtmlEscaped() leaves the apostrophe alone. It is replaced afterwards, since escaping second
// would turn the "&" of "&#39;" into "&amp;".
QString htmlEscaped(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

bool isScheme(const QString& scheme)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return re.match(scheme).hasMatch();
}

// Checks the characters only, not length or padding; empty data passes.
bool isBase64Text(const QByteArray& data)
{
    for (char c : data)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return false;
    return true;
}

// send() may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL makes a
// closed connection an error return instead of a SIGPIPE that would end the process; the rest is
// then dropped.
void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += n;
    }
}

} // namespace

DeskContactEngine::DeskContactEngine(NameLookup nameOf) : nameOf_(std::move(nameOf))
{
    observeTimer_ = Scheduler::shared().every(1000, [this] { handleObserveServer(); });
}

DeskContactEngine::~DeskContactEngine()
{
    // The timer's callback uses this object, so it is cancelled first. The stop then joins the
    // thread, as destroying a joinable std::thread ends the program.
    Scheduler::shared().cancel(observeTimer_);
    stopServer();
}

void DeskContactEngine::setUrlOpener(UrlOpener opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

int DeskContactEngine::contactID() const { std::lock_guard l(mutex_); return contactID_; }
void DeskContactEngine::setContactID(int v) { std::lock_guard l(mutex_); contactID_ = v; }
QByteArray DeskContactEngine::headImageData() const { std::lock_guard l(mutex_); return headImageData_; }
void DeskContactEngine::setHeadImageData(const QByteArray& v) { std::lock_guard l(mutex_); headImageData_ = v; }
QString DeskContactEngine::htmlResourcePath() const { std::lock_guard l(mutex_); return htmlResourcePath_; }
void DeskContactEngine::setHtmlResourcePath(const QString& v) { std::lock_guard l(mutex_); htmlResourcePath_ = v; }
QString DeskContactEngine::mySchemName() const { std::lock_guard l(mutex_); return mySchemName_; }
void DeskContactEngine::setMySchemName(const QString& v) { std::lock_guard l(mutex_); mySchemName_ = v; }

bool DeskContactEngine::isServing() const { return running_.load(); }

bool DeskContactEngine::startServerWithPort(int port, const QString& schemName, const QString& htmlPath)
{
    stopServer();
    // One of the two may be empty, but not both. The old server is already stopped here, so
    // refused arguments leave none running.
    if ((schemName.isEmpty() && htmlPath.isEmpty()) || (!schemName.isEmpty() && !isScheme(schemName))) {
        qWarning("ContactManager_%s 参数错误", "startServerWithPort");
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        mySchemName_ = schemName;
        htmlResourcePath_ = htmlPath;
    }
    return openListener(port);
}

bool DeskContactEngine::openListener(int port)
{
    std::lock_guard lock(serverMutex_);
    closeServerLocked();
    // Kept for later reopenings, while port_ holds the port really bound. The two differ for port
    // 0, where the system picks one and getsockname() reports it.
    requestedPort_ = port;
    socketError_.store(false);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        socketError_.store(true);
        return false;
    }
    // Lets a reopened listener bind the same port while earlier connections are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    // Only this device's browser may fetch the page.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        ::close(fd);
        socketError_.store(true);
        return false;
    }
    listenFd_ = fd;
    port_.store(ntohs(addr.sin_port));
    startCount_.store(0);
    // Must be set before the thread starts: serve() clears it at its end, and setting it later
    // could mark a finished server as running.
    running_.store(true);
    server_ = std::thread([this, fd, wake = wakePipe_[0]] { serve(fd, wake); });
    return true;
}

void DeskContactEngine::stopServer()
{
    std::lock_guard lock(serverMutex_);
    closeServerLocked();
}

// The caller holds serverMutex_. The order matters: wake the thread, join it, then close the
// descriptors it polls. It must not run on the serving thread, which would then join itself.
void DeskContactEngine::closeServerLocked()
{
    if (wakePipe_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &stop, 1);
    }
    // A thread that ended on its own is still joinable and has to be joined before server_ can
    // take a new one.
    if (server_.joinable())
        server_.join();
    for (int& fd : wakePipe_) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // This place, serve() and the watchdog may all close the socket; the exchange hands the
    // descriptor to just one of them.
    if (const int fd = listenFd_.exchange(-1); fd >= 0)
        ::close(fd);
    running_.store(false);
    socketError_.store(false);
}

void DeskContactEngine::serve(int listenFd, int wakeFd)
{
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[0].revents & (POLLERR | POLLNVAL))) {
            socketError_.store(true);
            break;
        }
        if (fds[1].revents)
            break;  // stopServer()
        const int connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // A client that gave up before being accepted is no failure of the listener.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            socketError_.store(true);
            break;
        }
        // A connection that closes early or times out counts as not served, and the loop waits for
        // the next one.
        const bool served = handleWebRequest(connection);
        ::close(connection);
        if (served)
            break;  // one page per shortcut: the server stops after serving it  // one page per shortcut: the server stops after serving it
    }
    if (!socketError_.load()) {
        // Nothing listens on the port once the page is served; after a failure the
        // watchdog closes the socket.
        if (const int fd = listenFd_.exchange(-1); fd >= 0)
            ::close(fd);
    }
    // Comes last because the watchdog takes a false value to mean that this thread is done with
    // the socket.
    running_.store(false);
}

bool DeskContactEngine::handleWebRequest(int connection)
{
    // The whole request head is read (up to a limit and a time-out) before answering, so
    // the browser never sees its request cut off.
    QByteArray request;
    char buffer[2048];
    // The size is tested before each read, so a request can grow to 16383 + 2048 = 18431 bytes.
    // One that reaches the limit without a blank line is answered all the same.
    while (!request.contains("\r\n\r\n") && !request.contains("\n\n") && request.size() < kMaxRequestBytes) {
        pollfd p{connection, POLLIN, 0};
        if (::poll(&p, 1, kRequestTimeoutMs) <= 0)
            return false;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        request.append(buffer, n);
    }
    // Path and method are not looked at; whichever request comes first gets the page.
    const QByteArray reply = answer();
    qCDebug(lcContact, "data length = %d", int(reply.size()));
    writeAll(connection, reply);
    ::shutdown(connection, SHUT_WR);
    return true;
}

QString DeskContactEngine::fillTemplate(const QString& templ, const QString& scheme, int contactID,
                                        const QByteArray& iconData, const QString& name)
{
    const QString shown = shownName(name);
    QString page = templ;
    page.replace(QStringLiteral("$APP_SCHEME$"), isScheme(scheme) ? scheme : QString());
    page.replace(QStringLiteral("$PERSON_ID$"), QString::number(contactID));
    page.replace(QStringLiteral("$ICON_DATA$"), isBase64Text(iconData) ? QString::fromLatin1(iconData) : QString());
    // The name is filled in last, so a name that itself contains "$ICON_DATA$" is not expanded.
    page.replace(QStringLiteral("$USER_NAME$"), htmlEscaped(shown));
    return page;
}

QString DeskContactEngine::shownName(const QString& name)
{
    // A name of spaces alone counts as missing; any other name is returned with its spaces.
    return QString(name).remove(QLatin1Char(' ')).isEmpty() ? QStringLiteral("陌生人") : name;
}

QString DeskContactEngine::nameOfContact(int contactID) const
{
    // Runs on the serving thread for the page and on the caller's thread for a launcher, so a
    // lookup passed in must work on both.
    if (nameOf_)
        return nameOf_(contactID);
    if (const ContactNodePtr node = ContactManager::shareInstance().getOneContactByID(contactID))
        return node->getContactFullName();
    return QString();
}

QString DeskContactEngine::shortcutUrl(const QString& scheme, int contactID)
{
    return QStringLiteral("%1://contact?id=%2").arg(scheme).arg(contactID);
}

bool DeskContactEngine::createDesktopLauncherWithContactID(int contactID, QString* error)
{
    if (contactID == -999) {
        if (error)
            *error = QStringLiteral("no contact");
        return false;
    }
    QByteArray icon;
    QString scheme;
    {
        // The settings are copied under the lock, and the name lookup and installation run after
        // it is released.
        std::lock_guard lock(mutex_);
        contactID_ = contactID;
        if (mySchemName_.isEmpty())
            mySchemName_ = QStringLiteral("pavossShortcut");
        icon = headImageData_;
        scheme = mySchemName_;
    }
    if (!isScheme(scheme)) {
        if (error)
            *error = QStringLiteral("not a URL scheme");
        return false;
    }
    DesktopLauncher::Launcher launcher;
    launcher.id = QStringLiteral("pavo-contact-%1").arg(contactID);
    launcher.name = shownName(nameOfContact(contactID));
    launcher.comment = QStringLiteral("呼叫%1").arg(launcher.name);
    // Data that is not base64 text yields a launcher without an icon rather than a failure.
    launcher.iconPng = isBase64Text(icon) ? QByteArray::fromBase64(icon) : QByteArray();
    launcher.program = QCoreApplication::applicationFilePath();
    launcher.url = shortcutUrl(scheme, contactID);
    QString path;
    if (!DesktopLauncher::install(launcher, &path, error))
        return false;
    qCInfo(lcContact).noquote() << "a launcher for record" << contactID << "is" << path;
    return true;
}

QByteArray DeskContactEngine::answer()
{
    int id;
    QByteArray icon;
    QString path;
    QString scheme;
    {
        std::lock_guard lock(mutex_);
        id = contactID_;
        icon = headImageData_;
        path = htmlResourcePath_;
        scheme = mySchemName_;
    }
    // A file that cannot be opened leaves the template empty, and the Location value with it.
    QString templ;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        templ = QString::fromUtf8(file.readAll());
    const QByteArray page = fillTemplate(templ, scheme, id, icon, nameOfContact(id)).toUtf8();
    // The page travels as a base64 data URL, so nothing of it can break the header line.
    const QByteArray location = templ.isEmpty() ? QByteArray() : "data:text/html;charset=utf-8;base64," + page.toBase64();
    return "HTTP/1.1 302 Found\r\n"
           "Connection: close\r\n"
           "Location: " + location + "\r\n"
           "Content-Type: text/html; charset=UTF-8\r\n"
           "Server: nginx/1.0.12\r\n"
           "Content-Length: 0\r\n"
           "\r\n";
}

void DeskContactEngine::createDeskContactWithContactID(int contactID)
{
    if (contactID == -999)
        return;
    {
        // Without a configuration of the screen's own, the packaged page and scheme serve.
        std::lock_guard lock(mutex_);
        contactID_ = contactID;
        if (htmlResourcePath_.isEmpty())
            htmlResourcePath_ = Resources::pathForResource(QStringLiteral("shortcuts_contact"), QStringLiteral("html"));
        if (mySchemName_.isEmpty())
            mySchemName_ = QStringLiteral("pavossShortcut");
    }
    // A running server is reused: answer() reads contactID_ only when the request arrives, so it
    // serves the contact just set.
    if (!running_.load() && !openListener(requestedPort_))
        return;
    const QString url = QStringLiteral("http://localhost:%1").arg(port_.load());
    UrlOpener opener;
    {
        // Copied so that the opener runs without the lock and may itself call setUrlOpener().
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    if (opener)
        opener(url);
    else
        QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

void DeskContactEngine::handleObserveServer()
{
    if (!socketError_.load())
        return;
    bool finished;
    {
        std::lock_guard lock(serverMutex_);
        if (const int fd = listenFd_.exchange(-1); fd >= 0) {
            const int ret = ::close(fd);
            qCDebug(lcContact, "ret = %d", ret);
        }
        // If the thread has not ended yet, the next tick looks again; socketError_ stays set until
        // then.
        finished = !running_.load();
    }
    if (!finished)
        return;
    const int count = startCount_.load() + 1;
    if (count > kMaxRestarts)
        return;
    int port;
    {
        std::lock_guard lock(serverMutex_);
        port = requestedPort_;
    }
    // Both calls take serverMutex_ themselves, so it is not held here. A failed opening sets
    // socketError_ again, which brings the next tick back; after 19 failures the count would be 20
    // and the attempts end.
    stopServer();
    if (!openListener(port))
        startCount_.store(count);
}
