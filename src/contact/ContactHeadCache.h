#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Head images of contacts, made from the person's image (as the address book holds it,
// PNG or JPEG) and kept as files under a folder by record id. A contact's first request
// queues a read of the address book on the head-image queue (a thread of its own) and
// answers nothing; when an image is found its head is stored and
// "KNotifyContactHeadChanged" is posted with "ContactID" and "Image". clear() forgets the
// states (every load does), so a changed photo is read again; the files stay.
//
// The photo itself stays in the address book alone: what is stored and handed out is what
// the head maker makes of it, a picture of a head's size (the client installs one that
// scales; without one, the image is kept as it is).
class ContactHeadCache {
public:
    // The head of a photo; empty when the photo cannot be read (no head is stored then).
    using HeadMaker = std::function<QByteArray(const QByteArray& photo)>;
    static void setHeadMaker(HeadMaker maker);

    explicit ContactHeadCache(QString folder);
    ~ContactHeadCache();
    ContactHeadCache(const ContactHeadCache&) = delete;
    ContactHeadCache& operator=(const ContactHeadCache&) = delete;

    // Ends the head-image queue; queued reads are dropped. Also done on destruction.
    void stop();

    QString folder() const { return folder_; }
    QByteArray contactHeadWithContactID(int contactID);
    // The head-image operation: reads the person's image and stores it.
    void loadHeadInThread(const QString& contactIDText);
    static QString contactHeadKey(int contactID);
    QByteArray contactHeadWithKey(const QString& key) const;
    // Keys are record ids; anything else names no file and gives the empty text.
    QString headPathWithKey(const QString& key) const;
    bool saveContactHead(const QByteArray& image, const QString& key);
    void clear();

private:
    void queueMain();

    const QString folder_;
    // States per record id text: 1 queued, 2 stored, 3 the person has no image.
    std::mutex mutex_;
    QHash<QString, int> flags_;
    std::deque<QString> queue_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread worker_;
};
