#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// Where a number belongs: the Chinese city or province of a mobile or
// fixed-line number, or the country of a foreign number, from the packaged
// region file "upbkAtt.dat". The file is read on a thread of its own; queries
// answer the empty text until it has been read completely.
//
// File layout (little-endian): section count N; N headers {mobile prefix u16,
// records offset u32, records length u32}; Chinese area count and areas
// {area code u16, name length u8, UTF-16 name}; foreign area count and areas
// (country calling code instead of area code); 3-byte records per section,
// each the low 10 bits an area index and the high 14 bits a four-digit suffix.
class PhoneOnwerShipEngine {
public:
    struct PhoneAreaSection {
        quint16 phoneAreaInt = 0;
        quint32 startInt = 0;
        quint32 lengthInt = 0;
    };
    struct Area {
        quint16 aAttribution = 0;
        QString strCity;
    };
    struct Record {
        quint16 aPhone = 0;
        quint16 aArea = 0;
    };
    struct Data {
        QList<PhoneAreaSection> phoneAreaList;
        QList<Area> chineseArealList;
        QList<Area> interArealList;
        QList<QList<Record>> recordSectionList;
    };

    PhoneOnwerShipEngine();
    ~PhoneOnwerShipEngine();
    PhoneOnwerShipEngine(const PhoneOnwerShipEngine&) = delete;
    PhoneOnwerShipEngine& operator=(const PhoneOnwerShipEngine&) = delete;

    // Forgets what was loaded and reads the file on the loading thread.
    void loadDataWithFilePath(const QString& path);
    // Loads region data from bytes on the caller's thread; false (with the
    // reason in lastError) when they are refused, leaving the engine unloaded.
    bool loadDataWithBytes(const QByteArray& bytes);
    // Blocks until a started load has ended (tests, start-up ordering).
    void waitUntilLoaded();

    QString getPhoneOnwerShipWithNumber(const QString& number, bool isChineseNumber) const;
    QString getCityCode(const QString& number, bool isChineseNumber) const;
    int binarySearch(int number) const;
    static QString getInterSubNumber(const QString& number, int count);

    bool bLoadDataFinished() const { return m_bLoadDataFinished; }
    void setBLoadDataFinished(bool value) { m_bLoadDataFinished = value; }
    bool bLoadDataing() const { return m_bLoadDataing; }
    void setBLoadDataing(bool value) { m_bLoadDataing = value; }
    // Why the last load was refused, or the empty text.
    QString lastError() const;

    // Reads a whole region file; a file that is malformed, truncated or whose
    // counts point outside its bytes is refused with the reason in *error.
    static bool parse(const QByteArray& bytes, Data* out, QString* error);

private:
    void loadThread(QString path);
    void finishLoad(std::shared_ptr<const Data> data, const QString& error);
    std::shared_ptr<const Data> data() const;
    int binarySearch(const Data& data, int number) const;

    mutable std::mutex m_lock;  // m_data, m_lastError
    std::shared_ptr<const Data> m_data;
    QString m_lastError;
    std::thread m_loader;
    std::atomic<bool> m_bLoadDataFinished{false};
    std::atomic<bool> m_bLoadDataing{false};
};
