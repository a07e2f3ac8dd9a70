#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace pavo::test {

// Records every message logged while this lives, from any thread: its type, category and
// text. They do not reach the test's output; the handler before it comes back when it goes.
// Captures nest: what an inner one hears, the outer ones hear too.
//
//   pavo::test::LogCapture log;
//   ... EXPECT_TRUE(log.texts().contains("page 309 opens no screen"));
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture()
    {
        {
            std::lock_guard g(lock());
            outer_ = innermost();
            innermost() = this;
        }
        previous_ = qInstallMessageHandler(&LogCapture::hear);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        std::lock_guard g(lock());
        innermost() = outer_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages heard, of one category or (none named) of all, in the order logged.
    std::vector<Entry> entries(const char* category = nullptr) const
    {
        std::lock_guard g(lock());
        std::vector<Entry> chosen;
        for (const Entry& e : heard_)
            if (!category || e.category == QLatin1String(category))
                chosen.push_back(e);
        return chosen;
    }
    // Their texts alone.
    QStringList texts(const char* category = nullptr) const
    {
        QStringList lines;
        for (const Entry& e : entries(category))
            lines << e.text;
        return lines;
    }

private:
    static void hear(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const Entry entry{type, context.category ? QString::fromLatin1(context.category) : QString(), text};
        std::lock_guard g(lock());
        for (LogCapture* c = innermost(); c; c = c->outer_)
            c->heard_.push_back(entry);
    }
    // One lock for the chain of live captures and what each heard: a message from another
    // thread may arrive while a capture goes.
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static LogCapture*& innermost()
    {
        static LogCapture* c = nullptr;
        return c;
    }

    QtMessageHandler previous_ = nullptr;
    LogCapture* outer_ = nullptr;
    std::vector<Entry> heard_;
};

} // namespace pavo::test
