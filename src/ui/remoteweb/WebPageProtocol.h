#pragma once
// What the client and its web-page process say to each other over the process's standard
// input and output: messages of a 32-bit length and a QDataStream body that starts with the
// message's kind and the web view it is about. Qt Core only, so that both sides share it.
//
// The client asks (load, input, size) and answers the page's questions (may it go to an
// address); the page process reports loads, the history, frames of the page as drawn (in
// device pixels, with their scale) and the answers of scripts. A navigation the page asks
// about waits in the page process for the client's answer.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <optional>

namespace webpage {

enum class Kind : quint8 {
    // client -> page process
    Hello = 1,       // client schemes (QStringList)
    Open,            // view; size (QSize, points), scale (qreal)
    Close,           // view
    Load,            // view; url
    LoadHtml,        // view; html, base url
    Back,            // view
    Forward,         // view
    Reload,          // view
    Stop,            // view
    Resize,          // view; size (points), scale
    Mouse,           // view; event type, position (points), button, buttons, modifiers
    Wheel,           // view; position, angle delta (QPoint), pixel delta (QPoint), modifiers
    Key,             // view; event type, key, modifiers, text, auto-repeat
    Focus,           // view; in (bool)
    Script,          // view; request, script
    NavigationAnswer,  // view; request, allowed (bool)
    Quit,
    // page process -> client
    Ready = 64,      // -
    Started,         // view
    Finished,        // view; ok (bool)
    History,         // view; can go back, can go forward
    Frame,           // view; scale (qreal), image (QImage, device pixels)
    Navigation,      // view; request, url, type (NavigationType as int)
    ScriptResult,    // view; request, result (QString)
    Cursor,          // view; shape (int)
    Ended,           // view: the engine's process that drew the page ended
};

// The most a single message may be (a frame at 2x of a 320 x 568 page is about 2.9 MB).
inline constexpr quint32 kMostMessageBytes = 32u << 20;

// A message being written: kind and view, then what the kind carries (<<).
class Message {
public:
    Message(Kind kind, quint32 view) : out_(&body_, QIODevice::WriteOnly)
    {
        out_.setVersion(QDataStream::Qt_6_4);
        out_ << quint8(kind) << view;
    }
    template <typename T>
    Message& operator<<(const T& value)
    {
        out_ << value;
        return *this;
    }
    // Length and body, ready for the channel.
    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream len(&out, QIODevice::WriteOnly);
        len << quint32(body_.size());
        return out + body_;
    }

private:
    QByteArray body_;
    QDataStream out_;
};

// A message read: its kind, its view and what the kind carries (read it with a stream made
// by reading()).
struct Received {
    Kind kind;
    quint32 view = 0;
    QByteArray body;
};
inline void reading(QDataStream& in) { in.setVersion(QDataStream::Qt_6_4); }

// Cuts whole messages off the bytes received so far. nullopt while the next message is
// incomplete; a length over the most ends the channel (`broken`).
class Reader {
public:
    void append(const QByteArray& bytes) { buffer_ += bytes; }
    bool broken() const { return broken_; }
    std::optional<Received> next()
    {
        if (broken_ || buffer_.size() < 4)
            return std::nullopt;
        const quint32 length = (quint32(quint8(buffer_[0])) << 24) | (quint32(quint8(buffer_[1])) << 16) |
                               (quint32(quint8(buffer_[2])) << 8) | quint32(quint8(buffer_[3]));
        if (length > kMostMessageBytes || length < 5) {
            broken_ = true;
            return std::nullopt;
        }
        if (quint32(buffer_.size()) < 4 + length)
            return std::nullopt;
        Received r;
        const QByteArray whole = buffer_.mid(4, qsizetype(length));
        buffer_.remove(0, qsizetype(4 + length));
        QDataStream in(whole);
        reading(in);
        quint8 k = 0;
        in >> k >> r.view;
        r.kind = Kind(k);
        r.body = whole.mid(5);
        return r;
    }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

} // namespace webpage
