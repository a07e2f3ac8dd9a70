#include "platform/SoundPlayer.h"

#include "platform/Resources.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>

Q_LOGGING_CATEGORY(lcSound, "pavo.sound")

namespace {
std::mutex& soundMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<SoundPlayer>& installedPlayer()
{
    static std::shared_ptr<SoundPlayer> p;
    return p;
}
} // namespace

SoundPlayer& SoundPlayer::shared()
{
    std::lock_guard lk(soundMutex());
    auto& p = installedPlayer();
    if (!p)
        p = std::make_shared<SilentSoundPlayer>();
    return *p;
}

void SoundPlayer::install(std::shared_ptr<SoundPlayer> player)
{
    std::lock_guard lk(soundMutex());
    installedPlayer() = std::move(player);
}

void SilentSoundPlayer::playSystemSound(int soundId)
{
    lastSystemSound_ = soundId;
    qCDebug(lcSound) << "system sound" << soundId << "(no sound device)";
}

bool SilentSoundPlayer::playShortResource(const QString& name, const QString& ext)
{
    if (Resources::pathForResource(name, ext).isNull()) {
        qCWarning(lcSound) << "no packaged sound" << name << ext;
        return false;
    }
    qCDebug(lcSound) << "short sound" << name << "(no sound device)";
    return true;
}

bool SilentSoundPlayer::playLongResource(const QString& name, const QString& ext, int repeats, double volume)
{
    stop();
    if (name.isEmpty())
        return false;
    if (Resources::pathForResource(name, ext).isNull()) {
        qCWarning(lcSound) << "no packaged sound" << name << ext;
        return false;
    }
    current_ = name + "." + ext;
    repeats_ = repeats;
    volume_ = std::clamp(volume, 0.0, 1.0);
    return true;
}

void SilentSoundPlayer::stop() { current_.clear(); }
