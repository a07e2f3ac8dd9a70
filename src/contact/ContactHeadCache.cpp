/*
 * Serves contact heads from files and fills in missing ones on a worker thread. A request for an
 * unknown record marks it, queues it and wakes the worker; a stored one is read from its file. The
 * worker reads the photo, runs the head maker, writes the file and posts a notification. States,
 * queue and stop flag share one mutex, while the head maker, common to all caches, has its own.
 */
#include "contact/ContactHeadCache.h"

#include "contact/ContactNode.h"
#include "core/NotificationNames.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "platform/addressbook/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtDebug>

#include <malloc.h>

Q_DECLARE_LOGGING_CATEGORY(lcContact)

namespace {

constexpr qsizetype kTrimAfterBytes = 1024 * 1024;

std::mutex& makerMutex()
{
    static std::mutex m;
    return m;
}

ContactHeadCache::HeadMaker& installedMaker()
{
    static ContactHeadCache::HeadMaker maker;
    return maker;
}

QByteArray headOf(const QByteArray& photo)
{
    ContactHeadCache::HeadMaker maker;
    {
        std::lock_guard lock(makerMutex());
        // Copied so that the maker runs without the lock, and a slow one does not hold up
        // setHeadMaker().
        maker = installedMaker();
    }
    return maker ? maker(photo) : photo;
}

} // namespace

void ContactHeadCache::setHeadMaker(HeadMaker maker)
{
    std::lock_guard lock(makerMutex());
    installedMaker() = std::move(maker);
}

ContactHeadCache::ContactHeadCache(QString folder) : folder_(std::move(folder))
{
    QDir().mkpath(folder_);
    // Started in the body, once every member the thread uses has been constructed.
    worker_ = std::thread([this] { queueMain(); });
}

ContactHeadCache::~ContactHeadCache() { stop(); }

void ContactHeadCache::stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss the wake-up between testing the flag and
        // going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

QByteArray ContactHeadCache::contactHeadWithContactID(int contactID)
{
    if (contactID == ContactNode::kNoContactID)
        return {};
    const QString key = contactHeadKey(contactID);
    {
        std::lock_guard lock(mutex_);
        // An absent key reads as 0, not yet asked for. Marking it 1 under the same lock queues it
        // just once, however often it is requested.
        const int state = flags_.value(key, 0);
        if (state == 0) {
            flags_.insert(key, 1);
            queue_.push_back(key);
            wake_.notify_one();
            return {};
        }
        if (state != 2)
            return {};
    }
    return contactHeadWithKey(key);
}

void ContactHeadCache::queueMain()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Tested before the queue is touched, so keys still waiting are dropped on stop.
        if (stopping_)
            return;
        const QString key = queue_.front();
        queue_.pop_front();
        // loadHeadInThread() takes this mutex itself and would deadlock if it were still held.
        lock.unlock();
        loadHeadInThread(key);
        lock.lock();
    }
}

void ContactHeadCache::loadHeadInThread(const QString& contactIDText)
{
    bool ok = false;
    const int id = contactIDText.toInt(&ok);
    if (contactIDText.isEmpty() || !ok)
        return;
    QByteArray image;
    qsizetype photoBytes = 0;
    if (const auto book = AddressBook::create()) {
        const QByteArray photo = book->imageDataWithRecordID(id);
        photoBytes = photo.size();
        image = headOf(photo);
    }
    // A camera's photo read for its head is let go at once, and so is its memory.
    if (photoBytes > kTrimAfterBytes)
        malloc_trim(0);
    if (image.isEmpty() || !saveContactHead(image, contactIDText)) {
        std::lock_guard lock(mutex_);
        // Only a queued state becomes 3. If clear() ran during the read, the key stays unknown and
        // the next request tries again.
        if (flags_.value(contactIDText) == 1)
            flags_.insert(contactIDText, 3);
        qCDebug(lcContact).noquote() << QStringLiteral("取到%1头像为空").arg(contactIDText);
        return;
    }
    NotificationCenter::defaultCenter().post(notificationNames::contactHeadChanged, nullptr,
                                             {{QStringLiteral("ContactID"), contactIDText},
                                              {QStringLiteral("Image"), image}});
    qCDebug(lcContact).noquote() << QStringLiteral("取到%1头像").arg(contactIDText);
}

QString ContactHeadCache::contactHeadKey(int contactID) { return QString::number(contactID); }

QString ContactHeadCache::headPathWithKey(const QString& key) const
{
    // Keeps path parts out of the file name: 12 is accepted, ../12 is not.
    static const QRegularExpression id(QStringLiteral("^-?[0-9]+$"));
    if (!id.match(key).hasMatch())
        return {};
    return folder_ + QLatin1Char('/') + key;
}

QByteArray ContactHeadCache::contactHeadWithKey(const QString& key) const
{
    const QString path = headPathWithKey(key);
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ContactHeadCache::saveContactHead(const QByteArray& image, const QString& key)
{
    const QString path = headPathWithKey(key);
    if (image.isEmpty() || path.isEmpty() || !AtomicFile::write(path, image))
        return false;
    std::lock_guard lock(mutex_);
    // Marked only after the write succeeded, as state 2 sends requests to the file.
    flags_.insert(key, 2);
    return true;
}

void ContactHeadCache::clear()
{
    std::lock_guard lock(mutex_);
    // Emptied together with the states; otherwise a waiting key could be queued a second time.
    queue_.clear();
    flags_.clear();
}
