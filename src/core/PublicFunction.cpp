/*
 * Puts class-level calls over the shared settings store, device information, clock, sound player
 * and alert presenter, and adds text helpers for phone numbers, dates and hex. It keeps no
 * changing state of its own, so results follow whatever those shared objects hold at the call. The
 * settings calls turn away null keys before the store is reached. Among the number helpers,
 * isMobileNumber() relies on the clean-up in dealWithPhoneNumber(), and isInternationalNumber() on
 * isNSStringPureInt().
 */
#include "core/PublicFunction.h"

#include "platform/Clock.h"
#include "platform/DeviceInfo.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

void PublicFunction::setLocalDataString(const QString& value, const QString& key)
{
    if (key.isNull())
        return;
    // A null text becomes an invalid value, which removes the key; an empty but non-null text is
    // stored as such.
    SettingsStore::standard().setValue(key, value.isNull() ? QVariant() : QVariant(value));
}

QString PublicFunction::getLocalStringDataValue(const QString& key)
{
    if (key.isNull())
        return {};
    const QVariant v = SettingsStore::standard().value(key);
    // No conversion takes place: a stored number 5 reads as "", not "5".
    if (v.typeId() != QMetaType::QString)
        return QString("");
    const QString s = v.toString();
    return s.isNull() ? QString("") : s;
}

void PublicFunction::setLocalDataBoolen(bool value, const QString& key)
{
    if (key.isNull())
        return;
    SettingsStore::standard().setValue(key, value);
}

bool PublicFunction::getLocalDataBoolen(const QString& key)
{
    if (key.isNull())
        return false;
    const QVariant v = SettingsStore::standard().value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return v.toBool();
    case QMetaType::QString: {
        // The platform reads "YES", "true" and non-zero numbers in text as YES.
        const QString s = v.toString().trimmed();
        // toLongLong() gives 0 unless the whole text is an integer, so "2" and "-1" are true while
        // "0" and "12abc" are false.
        return s.compare("yes", Qt::CaseInsensitive) == 0 || s.compare("true", Qt::CaseInsensitive) == 0 ||
               s.toLongLong() != 0;
    }
    default:
        return false;
    }
}

void PublicFunction::setLocalIdDataValue(const QVariant& value, const QString& key)
{
    if (key.isNull())
        return;
    SettingsStore::standard().setValue(key, value);
}

QVariant PublicFunction::getLocalIdDataValue(const QString& key)
{
    if (key.isNull())
        return {};
    return SettingsStore::standard().value(key);
}

QString PublicFunction::userKey(const QString& userId, const QString& baseKey)
{
    // Both markers are filled in one pass, so a "%2" inside the user id stays as it is.
    return QString("%1_%2").arg(userId, baseKey);
}

QString PublicFunction::getDeviceID()
{
    return DeviceInfo::shared().deviceId();
}

int PublicFunction::getCurrentPhoneNetType()
{
    return int(DeviceInfo::shared().network());
}

QString PublicFunction::getCurrentPhoneNetMode()
{
    switch (DeviceInfo::shared().network()) {
    case NetworkKind::LocalWifi:
        return "wifi";
    case NetworkKind::Cellular:
        return "2g";
    case NetworkKind::None:
        break;
    }
    return QString("");
}

QString PublicFunction::getPlatformInfo()
{
    return DeviceInfo::shared().platformString();
}

QString PublicFunction::getSIMOperators()
{
    const auto sim = DeviceInfo::shared().sim();
    if (!sim)
        return {};
    // Country and network code are joined before comparing: "460" and "01" give "46001", hence
    // "cu". A code outside the list gives null, as does a missing SIM.
    const QString code = sim->mobileCountryCode + sim->mobileNetworkCode;
    if (code == "46000" || code == "46002")
        return "cmcc";
    if (code == "46001")
        return "cu";
    if (code == "46003")
        return "ct";
    return {};
}

bool PublicFunction::getSimCardType()
{
    const auto sim = DeviceInfo::shared().sim();
    // True for a missing SIM as well as for one whose country code is not 460.
    return !sim || sim->mobileCountryCode != "460";
}

// Accepts optional white space, one optional sign, at least one digit and optional white space, up
// to the end of the text: " +12 " passes, "+" and "1 2" do not. The value is not computed, so
// length cannot overflow it.
bool PublicFunction::isNSStringPureInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digitsFrom)
        return false;
    while (i < n && text[i].isSpace())
        ++i;
    return i == n;
}

QString PublicFunction::dealWithPhoneNumber(const QString& number, bool isChineAccount)
{
    static const QRegularExpression nonDigits("[^0-9]+");
    QString s = number;
    // Must precede the digit filter, which would strip the plus sign and leave "86" in front: "+86
    // 139-0000-0000" becomes "13900000000".
    if (isChineAccount)
        s.remove("+86");
    s.remove(nonDigits);
    if (!isChineAccount)
        return s;
    if (s.startsWith("0086"))
        s.remove(0, 4);
    // The prefixes are tried once each in this order, on what the previous step left, so a number
    // can lose more than one.
    for (const char* prefix : {"12593", "17951", "17911"}) {
        if (s.startsWith(QLatin1String(prefix)))
            s.remove(0, 5);
    }
    return s;
}

bool PublicFunction::isMobileNumber(const QString& number)
{
    if (number.isNull())
        return false;
    const QString digits = dealWithPhoneNumber(number, true);
    return digits.size() == 11 && digits.startsWith('1');
}

bool PublicFunction::isInternationalNumber(const QString& number)
{
    if (number.isNull() || number.size() <= 4)
        return false;
    if (isNSStringPureInt(number))
        return number.startsWith("00") && !number.startsWith("0086");
    return number.startsWith('+') && !number.startsWith("+86");
}

QString PublicFunction::intervalSinceNow(const QString& dateText)
{
    const Clock& clock = Clock::shared();
    const QTimeZone zone = clock.timeZone();
    QDateTime moment = QLocale::c().toDateTime(dateText, "yyyy-MM-dd HH:mm:ss");
    if (!moment.isValid())
        return QString("");
    // The parsed digits are taken as wall-clock time in the clock's zone, the same zone in which
    // now and its midnight are reckoned below.
    moment = QDateTime(moment.date(), moment.time(), zone);
    const QDateTime now = clock.now().toTimeZone(zone);
    const qint64 age = moment.secsTo(now);
    // Seconds from midnight to the current minute. At 10:30:00 this is 37800: 09:00 the same day
    // has age 5400 and prints "09:00", while 23:00 the day before has age 41400, below 37800 +
    // 86400, and gives the word for yesterday.
    const qint64 today = qint64(now.time().hour()) * 3600 + now.time().minute() * 60;
    if (age < today)
        return moment.toString("HH:mm");
    if (today < age && age < today + 86400)
        return QString::fromUtf8("昨天");
    return QLocale::c().toString(moment, QString::fromUtf8("M月d日"));
}

QByteArray PublicFunction::byteToHex(const QByteArray& bytes)
{
    if (bytes.isNull())
        return {};
    return bytes.toHex().toUpper();
}

QByteArray PublicFunction::hexToByte(const QByteArray& hex)
{
    if (hex.isEmpty() || hex.size() % 2)
        return {};
    QByteArray out(hex.size() / 2, '\0');
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // For "C8" this is 12 * 16 + 8 = 200; the cast keeps the eight bits even where char is
        // signed.
        out[i] = char(hi * 16 + lo);
    }
    return out;
}

void PublicFunction::playSystemSound()
{
    SoundPlayer::shared().playSystemSound(getPlatformInfo() == "iPad" ? 1109 : 1201);
}

void PublicFunction::playShortResourceSound(const QString& name, const QString& ext)
{
    SoundPlayer::shared().playShortResource(name, ext);
}

void PublicFunction::playBigResourceSound(const QString& name, const QString& ext, int repeatTimes, bool, double volume)
{
    SoundPlayer& player = SoundPlayer::shared();
    // Stops before the name is checked, so a call with an empty name silences what is playing and
    // starts nothing.
    player.stop();
    if (name.isEmpty())
        return;
    player.playLongResource(name, ext, repeatTimes, volume);
}

void PublicFunction::loudSpeaker(bool on)
{
    SoundPlayer::shared().setLoudSpeaker(on);
}

void PublicFunction::ShowMessageBox(int tag, const QString& titleName, const QString& contentText,
                                    const QString& cancelBtnName, AlertDelegate* delegate)
{
    // This short form passes a null text where the longer one passes confim.
    AlertPresenter::shared().showMessageBox(tag, titleName, contentText, cancelBtnName, QString(), delegate);
}

void PublicFunction::ShowMessageBox(int tag, const QString& titleName, const QString& contentText,
                                    const QString& cancelBtnName, const QString& confim, AlertDelegate* delegate)
{
    AlertPresenter::shared().showMessageBox(tag, titleName, contentText, cancelBtnName, confim, delegate);
}

std::shared_ptr<ProgressAlert> PublicFunction::ShowProcessBox(int tag, const QString& contentText,
                                                              AlertDelegate* delegate)
{
    return AlertPresenter::shared().showProcessBox(tag, contentText, delegate);
}
