#include "platform/SoundPlayer.h"

#include "platform/Installed.h"
#include "platform/Resources.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>

Q_LOGGING_CATEGORY(lcSound, "pavo.sound")

namespace {
Installed<SoundPlayer>& installedPlayer()
{
    static Installed<SoundPlayer> player([] { return std::make_shared<SilentSoundPlayer>(); });
    return player;
}
} // namespace

SoundPlayer& SoundPlayer::shared()
{
    return installedPlayer().get();
}

void SoundPlayer::install(std::shared_ptr<SoundPlayer> player)
{
    installedPlayer().install(std::move(player));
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
