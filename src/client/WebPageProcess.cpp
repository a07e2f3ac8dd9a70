// pavo-web-page: the client's web pages in a process of their own. The client starts it with
// its first web page and it ends with the last one (or when the client goes), so that the web
// engine's memory is never the client's. It speaks the web-page protocol (ui/remoteweb) on
// its standard input and output: it opens a page's view per view of the client, loads what
// it is told, takes the person's input, sends frames of each page as drawn, and asks the
// client before a page goes to any address (the client's own links are caught there).
// It draws offscreen; nothing of it is seen but its frames.
#include "ui/remoteweb/WebPageProtocol.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWheelEvent>
#include <private/qhighdpiscaling_p.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>

namespace {

using webpage::Kind;
using webpage::Message;
using webpage::Received;

// The channel to the client: messages in on standard input, out on standard output.
class Channel {
public:
    static Channel& shared()
    {
        static Channel c;
        return c;
    }
    void send(const Message& m)
    {
        const QByteArray bytes = m.bytes();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                QCoreApplication::exit(0);  // the client is gone
                return;
            }
            done += n;
        }
    }
    // What arrived, read without waiting; false at the end of the input.
    bool readAvailable()
    {
        char buf[65536];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (n <= 0)
            return false;
        reader_.append(QByteArray(buf, qsizetype(n)));
        return true;
    }
    // Waits (bounded) for input and reads it.
    enum class Wait { Read, Nothing, Ended };
    Wait waitAndRead(int ms)
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return Wait::Nothing;
        return readAvailable() ? Wait::Read : Wait::Ended;
    }
    std::optional<Received> next() { return reader_.next(); }
    bool broken() const { return reader_.broken(); }

private:
    webpage::Reader reader_;
};

QStringList& clientSchemes()
{
    static QStringList s;
    return s;
}

// The client's own addresses are never loaded here: they go to the client.
class RefuseClientScheme : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class PageView;
QHash<quint32, PageView*>& views()
{
    static QHash<quint32, PageView*> v;
    return v;
}

// Messages that came while a navigation waited for its answer, handled after it.
std::deque<Received>& deferred()
{
    static std::deque<Received> d;
    return d;
}
void handle(const Received& r);

// Asks the client whether the page may go to an address, and waits for the answer. What
// else comes meanwhile waits its turn. No answer (the client gone or stuck): not the
// client's own address, then it may.
bool askClient(quint32 view, const QUrl& url, int type)
{
    static quint32 nextRequest = 1;
    const quint32 request = nextRequest++;
    Channel& c = Channel::shared();
    c.send(Message(Kind::Navigation, view) << request << url << type);
    for (int waited = 0; waited < 50; ++waited) {  // about 5 s
        while (auto r = c.next()) {
            if (r->kind == Kind::NavigationAnswer && r->view == view) {
                QDataStream in(r->body);
                webpage::reading(in);
                quint32 answered = 0;
                bool allowed = false;
                in >> answered >> allowed;
                if (answered == request)
                    return allowed;
                continue;
            }
            deferred().push_back(std::move(*r));
        }
        if (c.broken() || c.waitAndRead(100) == Channel::Wait::Ended)
            break;
    }
    return !clientSchemes().contains(url.scheme(), Qt::CaseInsensitive);
}

// What waited while a navigation was asked about, and what came after its answer, in
// their order.
void handleDeferredSoon()
{
    QTimer::singleShot(0, [] {
        while (!deferred().empty()) {
            const Received r = deferred().front();
            deferred().pop_front();
            handle(r);
        }
        while (auto r = Channel::shared().next())
            handle(*r);
    });
}

class Page : public QWebEnginePage {
public:
    Page(quint32 view, QObject* parent) : QWebEnginePage(parent), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        // As the toolkit's web view numbers them: link, form, back/forward, reload, other.
        int t = 4;
        switch (type) {
        case NavigationTypeLinkClicked: t = 0; break;
        case NavigationTypeFormSubmitted: t = 1; break;
        case NavigationTypeBackForward: t = 2; break;
        case NavigationTypeReload: t = 3; break;
        default: break;
        }
        const bool allowed = askClient(view_, url, t);
        handleDeferredSoon();
        return allowed;
    }

private:
    quint32 view_;
};

// One page of the client: its view, drawn offscreen at the client's size and scale.
class PageView : public QObject {
public:
    PageView(quint32 id, const QSize& size, qreal scale) : id_(id)
    {
        setScale(scale);
        view_ = new QWebEngineView;
        view_->setPage(new Page(id, view_));
        view_->page()->setBackgroundColor(Qt::transparent);
        view_->resize(size);
        connect(view_, &QWebEngineView::loadStarted, this, [this] { Channel::shared().send(Message(Kind::Started, id_)); });
        connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
            Channel::shared().send(Message(Kind::Finished, id_) << ok);
            history();
            frameSoon();
        });
        connect(view_, &QWebEngineView::urlChanged, this, [this] { history(); });
        // The engine's process that drew the page ended by itself: the page is gone, and no
        // frame of it is sent any more.
        connect(view_->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status == QWebEnginePage::NormalTerminationStatus || ended_)
                        return;
                    ended_ = true;
                    frameTimer_.stop();
                    idleTimer_.stop();
                    Channel::shared().send(Message(Kind::Ended, id_));
                });
        view_->show();
        frameTimer_.setSingleShot(true);
        frameTimer_.setInterval(16);
        connect(&frameTimer_, &QTimer::timeout, this, [this] { sendFrame(); });
        // Whatever else changes the picture (a page animating, the caret): looked at now and then.
        idleTimer_.setInterval(250);
        connect(&idleTimer_, &QTimer::timeout, this, [this] { sendFrame(); });
        idleTimer_.start();
        watchRendering();
    }
    ~PageView() override { delete view_; }

    QWebEngineView* view() const { return view_; }
    void resize(const QSize& size, qreal scale)
    {
        setScale(scale);
        view_->resize(size);
        frameSoon();
    }
    void frameSoon()
    {
        if (!frameTimer_.isActive() && !ended_)
            frameTimer_.start();
    }
    QWidget* input() const { return view_->focusProxy() ? view_->focusProxy() : view_; }
    void watchRendering()
    {
        if (auto* quick = qobject_cast<QQuickWidget*>(view_->focusProxy()); quick && quick->quickWindow() && !watched_) {
            watched_ = true;
            connect(quick->quickWindow(), &QQuickWindow::frameSwapped, this, [this] { frameSoon(); }, Qt::QueuedConnection);
            quick->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::CursorChange)
            Channel::shared().send(Message(Kind::Cursor, id_) << int(static_cast<QWidget*>(o)->cursor().shape()));
        return QObject::eventFilter(o, e);
    }

private:
    static void setScale(qreal scale)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && scale > 0 && !qFuzzyCompare(QHighDpiScaling::factor(screen), scale))
            QHighDpiScaling::setScreenFactor(screen, scale);
    }
    void history()
    {
        Channel::shared().send(Message(Kind::History, id_) << view_->history()->canGoBack()
                                                         << view_->history()->canGoForward());
    }
    void sendFrame()
    {
        if (ended_)
            return;
        watchRendering();
        // The page is drawn by the view's scene: its own picture, not the widget's.
        // The page is drawn by the view's scene: its picture, not the widget's.
        auto* quick = qobject_cast<QQuickWidget*>(view_->focusProxy());
        QImage frame = (quick ? quick->grabFramebuffer() : view_->grab().toImage())
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull() || frame == last_)
            return;
        last_ = frame;
        QByteArray pixels;
        pixels.reserve(qsizetype(frame.width()) * frame.height() * 4);
        for (int y = 0; y < frame.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(frame.constScanLine(y)), qsizetype(frame.width()) * 4);
        Channel::shared().send(Message(Kind::Frame, id_) << frame.devicePixelRatio() << qint32(frame.width())
                                                       << qint32(frame.height()) << pixels);
    }

    quint32 id_;
    QWebEngineView* view_ = nullptr;
    QTimer frameTimer_, idleTimer_;
    QImage last_;
    bool watched_ = false;
    bool ended_ = false;
};

void handle(const Received& r)
{
    QDataStream in(r.body);
    webpage::reading(in);
    PageView* page = views().value(r.view);
    switch (r.kind) {
    case Kind::Open: {
        QSize size;
        qreal scale = 1;
        in >> size >> scale;
        if (!views().contains(r.view))
            views().insert(r.view, new PageView(r.view, size, scale));
        return;
    }
    case Kind::Close:
        delete views().take(r.view);
        return;
    case Kind::Quit:
        QCoreApplication::exit(0);
        return;
    default:
        break;
    }
    if (!page)
        return;
    QWebEngineView* v = page->view();
    switch (r.kind) {
    case Kind::Load: {
        QUrl url;
        in >> url;
        v->load(url);
        return;
    }
    case Kind::LoadHtml: {
        QString html;
        QUrl base;
        in >> html >> base;
        v->setHtml(html, base);
        return;
    }
    case Kind::Back: v->back(); return;
    case Kind::Forward: v->forward(); return;
    case Kind::Reload: v->reload(); return;
    case Kind::Stop: v->stop(); return;
    case Kind::Resize: {
        QSize size;
        qreal scale = 1;
        in >> size >> scale;
        page->resize(size, scale);
        return;
    }
    case Kind::Mouse: {
        int type = 0, button = 0, buttons = 0, modifiers = 0;
        QPointF pos;
        in >> type >> pos >> button >> buttons >> modifiers;
        QMouseEvent e(QEvent::Type(type), pos, pos, v->mapToGlobal(pos), Qt::MouseButton(button),
                      Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(page->input(), &e);
        page->frameSoon();
        return;
    }
    case Kind::Wheel: {
        QPointF pos;
        QPoint angle, pixel;
        int modifiers = 0;
        in >> pos >> angle >> pixel >> modifiers;
        QWheelEvent e(pos, v->mapToGlobal(pos), pixel, angle, Qt::NoButton, Qt::KeyboardModifiers(modifiers),
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(page->input(), &e);
        page->frameSoon();
        return;
    }
    case Kind::Key: {
        int type = 0, key = 0, modifiers = 0;
        QString text;
        bool repeat = false;
        in >> type >> key >> modifiers >> text >> repeat;
        QKeyEvent e(QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers), text, repeat);
        QCoreApplication::sendEvent(page->input(), &e);
        page->frameSoon();
        return;
    }
    case Kind::Focus: {
        bool on = false;
        in >> on;
        if (on) {
            v->activateWindow();
            page->input()->setFocus(Qt::OtherFocusReason);
        } else {
            page->input()->clearFocus();
        }
        page->frameSoon();
        return;
    }
    case Kind::Script: {
        quint32 request = 0;
        QString script;
        in >> request >> script;
        const quint32 id = r.view;
        v->page()->runJavaScript(script, [id, request](const QVariant& result) {
            Channel::shared().send(Message(Kind::ScriptResult, id) << request << result.toString());
        });
        return;
    }
    default:
        return;
    }
}

// The client's schemes are registered before the engine starts: an address of one then
// reaches acceptNavigationRequest (an unknown scheme would fail without asking).
void registerSchemes(const QStringList& schemes)
{
    clientSchemes() = schemes;
    for (const QString& name : schemes) {
        QWebEngineUrlScheme scheme(name.toLower().toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The first message names the client's schemes; they are registered before the engine
    // (and the application object) start.
    Channel& channel = Channel::shared();
    std::optional<Received> hello;
    while (!hello && channel.waitAndRead(10000) == Channel::Wait::Read)
        hello = channel.next();
    if (!hello || hello->kind != Kind::Hello)
        return 2;
    QStringList schemes;
    {
        QDataStream in(hello->body);
        webpage::reading(in);
        in >> schemes;
    }
    registerSchemes(schemes);

    // The engine's sandbox cannot start for root: turned off by its own switch. Its report of
    // its graphics set-up and its log stay off the client's terminal.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    if (!flags.contains("--log-level"))
        flags += " --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    auto* refuse = new RefuseClientScheme(QWebEngineProfile::defaultProfile());
    for (const QString& name : schemes)
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(name.toLower().toLatin1(), refuse);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        if (!channel.readAvailable()) {
            QCoreApplication::exit(0);  // the client is gone
            return;
        }
        while (auto r = channel.next())
            handle(*r);
        if (channel.broken())
            QCoreApplication::exit(3);
    });
    // What came with the first message waits in the reader already.
    QTimer::singleShot(0, [&] {
        while (auto r = channel.next())
            handle(*r);
    });
    Channel::shared().send(Message(Kind::Ready, 0));
    const int status = app.exec();
    qDeleteAll(views());
    views().clear();
    return status;
}
