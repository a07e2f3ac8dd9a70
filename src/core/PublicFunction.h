#pragma once

#include "platform/AlertPresenter.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class QImage;
class QWidget;

// The client's settings store and small device helpers, as class-level operations.
// A null key is ignored by every write and reads as null (text) or NO (boolean).
class PublicFunction {
public:
    PublicFunction() = delete;

    // Settings store. A write is seen by every reader at once and is on disk when it
    // returns; a null value removes the key.
    static void setLocalDataString(const QString& value, const QString& key);
    // "" when nothing, an empty text or a value that is not text is stored; null for a null key.
    static QString getLocalStringDataValue(const QString& key);
    static void setLocalDataBoolen(bool value, const QString& key);
    static bool getLocalDataBoolen(const QString& key);
    static void setLocalIdDataValue(const QVariant& value, const QString& key);
    static QVariant getLocalIdDataValue(const QString& key);

    // The per-user key "%@_%@" of an account id and a base key.
    static QString userKey(const QString& userId, const QString& baseKey);

    // Device and network.
    static QString getDeviceID();
    static int getCurrentPhoneNetType();      // 1 local Wi-Fi, 2 cellular, 0 none
    static QString getCurrentPhoneNetMode();  // "wifi", "2g" or ""
    static QString getPlatformInfo();
    static QString getSIMOperators();         // "cmcc", "cu", "ct" or null
    static bool getSimCardType();

    // Numbers and texts.
    static bool isNSStringPureInt(const QString& text);
    static QString dealWithPhoneNumber(const QString& number, bool isChineAccount);
    static bool isMobileNumber(const QString& number);
    static bool isInternationalNumber(const QString& number);
    static QString intervalSinceNow(const QString& dateText);
    // Upper-case hex text of the bytes; null for null bytes.
    static QByteArray byteToHex(const QByteArray& bytes);
    // The bytes of an upper-case hex text; null for a null, empty or odd-length text or any
    // character that is not "0"-"9" or "A"-"F".
    static QByteArray hexToByte(const QByteArray& hex);

    // Sounds.
    static void playSystemSound();
    static void playShortResourceSound(const QString& name, const QString& ext);
    static void playBigResourceSound(const QString& name, const QString& ext, int repeatTimes, bool playOnLoudSpeaker,
                                     double volume);
    static void loudSpeaker(bool on);

    // A picture of a view at its bounds' size. Built with the views (library
    // pavo_core_views): only programs that have views call it.
    static QImage transformViewToImage(QWidget* view);

    // Message boxes, through the installed alert presenter.
    static void ShowMessageBox(int tag, const QString& titleName, const QString& contentText,
                               const QString& cancelBtnName, AlertDelegate* delegate);
    static void ShowMessageBox(int tag, const QString& titleName, const QString& contentText,
                               const QString& cancelBtnName, const QString& confim, AlertDelegate* delegate);
    static std::shared_ptr<ProgressAlert> ShowProcessBox(int tag, const QString& contentText, AlertDelegate* delegate);
};
