/*
 * Shows web pages that another process draws. Each web view has a backend that turns its calls
 * into messages and a surface that paints the frames and passes on input; one shared host owns the
 * process and sends its replies to the right backend by view id. The first page creates the host
 * and the last one to leave retires it, so a later page gets a new host and process. Calls into a
 * web view run its delegate, which may close pages, so what is used after such a call is held by
 * guarded pointers or copied first.
 */
#include "ui/remoteweb/RemoteWebBackend.h"

#include "ui/WebView.h"
#include "ui/remoteweb/WebPageProtocol.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QWheelEvent>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcRemoteWeb, "pavo.web.process")

namespace ui {

namespace {

using webpage::Kind;
using webpage::Message;

class RemoteBackend;

// The web-page process and the views it shows, from the first page to the last.
class PageHost : public QObject {
public:
    static PageHost* current();
    // Read when a host is built, so a new value takes effect with the next process, not the one
    // running.
    static QString& program()
    {
        static QString p;
        return p;
    }

    quint32 attach(RemoteBackend* view)
    {
        // Ids count up from 1; 0 stands for the process as a whole, as in Hello and Quit. A late
        // message for a closed page finds no entry in views_ and so no other page.
        const quint32 id = next_++;
        views_.insert(id, view);
        return id;
    }
    void detach(quint32 id);
    void send(const Message& m)
    {
        // A process that is still starting passes this test, so the first messages can be written
        // right after start(); once it has ended, messages are dropped.
        if (process_ && process_->state() != QProcess::NotRunning)
            process_->write(m.bytes());
    }
    qint64 processId() const { return process_ ? process_->processId() : 0; }

private:
    PageHost();
    void read();
    void dispatch(const webpage::Received& r);
    void ended();

    QProcess* process_ = nullptr;
    webpage::Reader reader_;
    QHash<quint32, RemoteBackend*> views_;
    quint32 next_ = 1;
};

// A guarded pointer, because the host is a child of the application object and may be deleted with
// it.
QPointer<PageHost>& running()
{
    static QPointer<PageHost> host;
    return host;
}

// What a page's view shows in the client: the process's last frame; and what it takes: the
// person's pointer, wheel and keys, handed to the process.
class PageSurface : public QWidget {
public:
    PageSurface(QWidget* parent, RemoteBackend* backend) : QWidget(parent), backend_(backend)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Moves with no button down are sent too, so the page can follow a hovering pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    void setFrame(QImage frame)
    {
        frame_ = std::move(frame);
        update();
    }
    void detachBackend() { backend_ = nullptr; }
    // What showed the page is gone: its last frame (buttons that look live but answer
    // nothing) goes with it, and so does the input.
    void pageEnded()
    {
        backend_ = nullptr;
        frame_ = QImage();
        unsetCursor();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override { mouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e); }
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override { key(e); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e); }
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Tab goes round the page's own fields.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void mouse(QMouseEvent* e);
    void key(QKeyEvent* e);
    // Not owned. Null once the backend is destroyed or the page has ended, so every handler tests
    // it before sending.
    RemoteBackend* backend_;
    QImage frame_;
};

class RemoteBackend : public WebViewBackend {
public:
    explicit RemoteBackend(WebView* web) : web_(web)
    {
        surface_ = new PageSurface(web, this);
        surface_->setGeometry(QRect(QPoint(0, 0), web->size()));
        surface_->show();
        // Set only after the surface is shown: a resize the surface reports before this is
        // dropped, and Open carries the size and scale instead. With no host, id_ stays 0 and
        // every later send does nothing.
        host_ = PageHost::current();
        if (host_) {
            id_ = host_->attach(this);
            scale_ = surface_->devicePixelRatioF();
            host_->send(Message(Kind::Open, id_) << surface_->size() << scale_);
        }
    }
    ~RemoteBackend() override
    {
        // The surface belongs to the web view and may outlive this backend, so it has to drop its
        // plain pointer here.
        if (surface_)
            surface_->detachBackend();
        if (host_)
            host_->detach(id_);
    }

    void load(const QUrl& url) override { send(Message(Kind::Load, id_) << url); }
    void loadHtml(const QString& html, const QUrl& baseUrl) override { send(Message(Kind::LoadHtml, id_) << html << baseUrl); }
    void evaluateJavaScript(const QString& script, std::function<void(const QString&)> result) override
    {
        // The number pairs the script with its answer. A script without a callback is still sent;
        // its answer then finds nothing in scripts_ and is ignored.
        const quint32 request = nextRequest_++;
        if (result)
            scripts_.insert(request, std::move(result));
        send(Message(Kind::Script, id_) << request << script);
    }
    void goBack() override { send(Message(Kind::Back, id_)); }
    void goForward() override { send(Message(Kind::Forward, id_)); }
    void reload() override { send(Message(Kind::Reload, id_)); }
    void stop() override { send(Message(Kind::Stop, id_)); }
    bool canGoBack() const override { return canGoBack_; }
    bool canGoForward() const override { return canGoForward_; }
    // Pages made for the handset's 320-point width fit as they are.
    void setScalesPageToFit(bool) override {}
    void setGeometry(const QRect& rect) override
    {
        // The surface's resize event tells the process the new size; a move alone sends nothing.
        if (surface_)
            surface_->setGeometry(rect);
    }

    // From the surface.
    void send(const Message& m)
    {
        if (host_)
            host_->send(m);
    }
    void sizeChanged()
    {
        if (!surface_)
            return;
        // Recorded as it is sent, so the next paint finds the scales equal and does not ask again.
        scale_ = surface_->devicePixelRatioF();
        send(Message(Kind::Resize, id_) << surface_->size() << scale_);
    }
    quint32 id() const { return id_; }
    qreal sentScale() const { return scale_; }

    // From the process.
    void forgetHost() { host_ = nullptr; }
    // The page's process ended, or the engine's process that drew this page did.
    void pageEnded()
    {
        if (surface_)
            surface_->pageEnded();
        // If only the engine's process ended, the host is still there and this page leaves it,
        // which ends the whole process when it was the last. When the host itself is ending,
        // forgetHost() has already cleared the pointer. Clearing it here keeps the destructor from
        // detaching a second time.
        if (host_) {
            host_->detach(id_);
            host_ = nullptr;
        }
    }
    WebView* web() const { return web_; }
    void setHistory(bool back, bool forward) { canGoBack_ = back, canGoForward_ = forward; }
    void setFrame(QImage frame)
    {
        if (surface_)
            surface_->setFrame(std::move(frame));
    }
    void setCursorShape(int shape)
    {
        if (surface_)
            surface_->setCursor(Qt::CursorShape(shape));
    }
    void scriptAnswered(quint32 request, const QString& result)
    {
        // Taken out before it is called: it runs once at most, and it may start another script or
        // close the page without disturbing the table.
        auto fn = scripts_.take(request);
        if (fn)
            fn(result);
    }

private:
    WebView* web_;
    QPointer<PageSurface> surface_;
    QPointer<PageHost> host_;
    quint32 id_ = 0;
    // Device pixels per point, as last told to the process.
    qreal scale_ = 1;
    bool canGoBack_ = false, canGoForward_ = false;
    quint32 nextRequest_ = 1;
    QHash<quint32, std::function<void(const QString&)>> scripts_;
};

// ---- the surface ----

void PageSurface::paintEvent(QPaintEvent*)
{
    // The stage's scale changed since the page was last told: it draws anew at the new one.
    if (backend_ && !qFuzzyCompare(devicePixelRatioF(), backend_->sentScale()))
        backend_->sizeChanged();
    if (frame_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at the frame's own size in points, not stretched to the widget: 640 x 1136 pixels at
    // scale 2 cover 320 x 568. After a scale change the old frame is resampled until a new one
    // comes.
    p.drawImage(QRectF(QPointF(0, 0), frame_.deviceIndependentSize()), frame_);
}

void PageSurface::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (backend_)
        backend_->sizeChanged();
}

void PageSurface::mouse(QMouseEvent* e)
{
    if (!backend_)
        return;
    // Enums travel as ints. The order and types of the values are the wire format, so a change
    // here needs the same change in the page process.
    backend_->send(Message(Kind::Mouse, backend_->id()) << int(e->type()) << e->position() << int(e->button())
                                                          << int(e->buttons()) << int(e->modifiers()));
    e->accept();
}

void PageSurface::wheelEvent(QWheelEvent* e)
{
    if (!backend_)
        return;
    backend_->send(Message(Kind::Wheel, backend_->id()) << e->position() << e->angleDelta() << e->pixelDelta()
                                                          << int(e->modifiers()));
    e->accept();
}

void PageSurface::key(QKeyEvent* e)
{
    // Back is the window's, as everywhere in the client.
    const bool back = e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back ||
                      (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier));
    if (!backend_ || back) {
        // An ignored key goes on to the parent widget, which is how Esc gets to the window. Alt is
        // tested as one of the modifiers, so Ctrl+Alt+Left is held back too, while a plain Left
        // goes to the page.
        e->ignore();
        return;
    }
    backend_->send(Message(Kind::Key, backend_->id()) << int(e->type()) << e->key() << int(e->modifiers()) << e->text()
                                                        << e->isAutoRepeat());
    e->accept();
}

void PageSurface::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (backend_)
        backend_->send(Message(Kind::Focus, backend_->id()) << true);
}

void PageSurface::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (backend_)
        backend_->send(Message(Kind::Focus, backend_->id()) << false);
}

// ---- the host ----

PageHost* PageHost::current()
{
    if (!running()) {
        // No program set means no host: the web view still gets a backend, but one that shows
        // nothing.
        if (program().isEmpty())
            return nullptr;
        running() = new PageHost;
    }
    return running();
}

PageHost::PageHost() : QObject(QCoreApplication::instance())
{
    process_ = new QProcess(this);
    process_->setProgram(program());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The page process draws offscreen whatever the client's platform: the client shows
    // its frames.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The scale reaches the process in Open and Resize; a factor inherited from the environment
    // could be applied on top of it.
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    process_->setProcessEnvironment(env);
    // Messages on its output, its warnings on the client's terminal.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setReadChannel(QProcess::StandardOutput);
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    connect(process_, &QProcess::finished, this, [this] { ended(); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so the end is handled here. A crash
        // emits both signals and is left to finished, so that ended() does not run twice.
        if (error == QProcess::FailedToStart) {
            qCWarning(lcRemoteWeb).noquote() << "the web page process did not start:" << process_->errorString();
            ended();
        }
    });
    process_->start();
    // Sent from the constructor, so it comes ahead of the first page's Open.
    send(Message(Kind::Hello, 0) << WebView::clientSchemes());
}

void PageHost::detach(quint32 id)
{
    views_.remove(id);
    send(Message(Kind::Close, id));
    if (!views_.isEmpty())
        return;
    // The last page went: so does the process, and what the engine held with it. The next
    // page starts a new one.
    send(Message(Kind::Quit, 0));
    // The channel closes only after what is queued has been written, so Quit still gets out.
    process_->closeWriteChannel();
    // Given up at once, though this object stays until its process finishes and ended() deletes
    // it. A page opened meanwhile must not join a process that is quitting.
    if (running() == this)
        running() = nullptr;
}

void PageHost::read()
{
    // One read may bring part of a message or several. If 12 bytes are there and the first four
    // give a length of 5, one message of 9 bytes is taken and 3 bytes wait for the next read.
    reader_.append(process_->readAllStandardOutput());
    while (auto r = reader_.next())
        dispatch(*r);
    // After a bad length the start of the next message can't be found, so the reader stays broken.
    // Killing the process leads to finished, and ended() then tells the pages.
    if (reader_.broken()) {
        qCWarning(lcRemoteWeb) << "the web page process spoke out of turn: ended";
        process_->kill();
    }
}

void PageHost::dispatch(const webpage::Received& r)
{
    QDataStream in(r.body);
    webpage::reading(in);
    // Null when the page was closed while the message was on its way.
    RemoteBackend* view = views_.value(r.view);
    switch (r.kind) {
    case Kind::Navigation: {
        // Answered whatever becomes of the view: the page waits for it.
        quint32 request = 0;
        QUrl url;
        int type = 0;
        in >> request >> url >> type;
        const quint32 id = r.view;
        // The delegate may close this page or others while it decides, so afterwards only the
        // copied id and this guard are used, never `view`. A page already gone is answered with a
        // refusal.
        QPointer<PageHost> self(this);
        const bool allowed = view ? view->web()->notifyShouldStart(url, NavigationType(type)) : false;
        if (self)
            send(Message(Kind::NavigationAnswer, id) << request << allowed);
        return;
    }
    case Kind::Started:
        if (view)
            view->web()->notifyStarted();
        return;
    case Kind::Finished: {
        bool ok = false;
        in >> ok;
        if (!view)
            return;
        if (ok)
            view->web()->notifyFinished();
        else
            view->web()->notifyFailed(QStringLiteral("load failed"));
        return;
    }
    case Kind::History: {
        bool back = false, forward = false;
        in >> back >> forward;
        if (view)
            view->setHistory(back, forward);
        return;
    }
    case Kind::Frame: {
        qreal scale = 1;
        qint32 w = 0, h = 0;
        QByteArray pixels;
        in >> scale >> w >> h >> pixels;
        // The byte count must match exactly, as the image below reads h rows of w * 4 bytes
        // straight from the buffer: 640 x 1136 needs 2,908,160. Widening w first keeps the product
        // from overflowing 32 bits.
        if (!view || w <= 0 || h <= 0 || pixels.size() != qsizetype(w) * h * 4)
            return;
        QImage frame(reinterpret_cast<const uchar*>(pixels.constData()), w, h, w * 4,
                     QImage::Format_ARGB32_Premultiplied);
        // Until this copy the image only points into `pixels`, which goes when the case returns.
        frame = frame.copy();
        frame.setDevicePixelRatio(scale);
        view->setFrame(std::move(frame));
        return;
    }
    case Kind::ScriptResult: {
        quint32 request = 0;
        QString result;
        in >> request >> result;
        if (view)
            view->scriptAnswered(request, result);
        return;
    }
    case Kind::Cursor: {
        int shape = 0;
        in >> shape;
        if (view)
            view->setCursorShape(shape);
        return;
    }
    case Kind::Ended: {
        if (!view)
            return;
        // Fetched before the backend is shut down. The delegate is told last, when the page is
        // already quiet, since it may destroy the view and its backend.
        QPointer<WebView> web = view->web();
        view->pageEnded();
        if (web)
            web->notifyEnded(QStringLiteral("the page's engine process ended"));
        return;
    }
    default:
        return;
    }
}

void PageHost::ended()
{
    // An older host may finish after a new one has taken its place; the newer one has to stay.
    if (running() == this)
        running() = nullptr;
    // The pages still open end: they show nothing more, and their delegates hear it (and may
    // close them as they do).
    QList<QPointer<WebView>> webs;
    // The table is copied and emptied first, so the loop does not depend on it while the pages
    // end.
    const QList<RemoteBackend*> views = views_.values();
    views_.clear();
    for (RemoteBackend* v : views) {
        v->forgetHost();
        v->pageEnded();
        webs << v->web();
    }
    // A second pass, once every page is shut down: a delegate may close other web views too, and
    // their guarded pointers then read null and are skipped.
    for (const QPointer<WebView>& web : webs)
        if (web)
            web->notifyEnded(QStringLiteral("the web page process ended"));
    // Not deleted directly, because this runs inside a signal of process_, which is a child of
    // this object.
    deleteLater();
}

} // namespace

void setWebPageProgram(const QString& program) { PageHost::program() = program; }

std::unique_ptr<WebViewBackend> makeRemoteWebBackend(WebView* web) { return std::make_unique<RemoteBackend>(web); }

qint64 remoteWebProcessId()
{
    // Only the current host counts: a process told to quit is no longer reported, even while it is
    // still closing down.
    PageHost* host = running();
    return host ? host->processId() : 0;
}

} // namespace ui
