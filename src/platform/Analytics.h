#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// The usage-analytics service: screens log fixed event ids ("tabbar_click_dail",
// "Dial_click_call") and, for some, a label. Logging never fails the caller and never
// blocks on the network; the desktop backend only appends to a local file.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void logEvent(const QString& eventId, const QString& label = QString()) = 0;

    static Analytics& shared();
    // Installs the process-wide backend; null restores the desktop file backend.
    static void install(std::shared_ptr<Analytics> analytics);

    // Shorthand for shared().logEvent(...).
    static void event(const QString& eventId, const QString& label = QString());
};

// Appends one line per event to a log file: local time (ISO 8601 with milliseconds), a tab,
// the event id, and a tab and the label when there is one. Tabs and line breaks inside ids
// and labels become spaces so that every event stays one line. The default file is
// "analytics.log" in the data folder.
class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(QString path = QString());
    void logEvent(const QString& eventId, const QString& label = QString()) override;
    QString path() const { return path_; }

private:
    QString path_;
    std::mutex mutex_;
};

// Keeps the events in memory, for tests.
class RecordingAnalytics final : public Analytics {
public:
    void logEvent(const QString& eventId, const QString& label = QString()) override;
    // Event ids in the order they came.
    QStringList events() const;
    // "id" or "id:label" in the order they came.
    QStringList entries() const;
    int count(const QString& eventId) const;
    void clear();

private:
    mutable std::mutex mutex_;
    QStringList ids_, entries_;
};
