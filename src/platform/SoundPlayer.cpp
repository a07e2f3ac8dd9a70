/*
 * Holds the process-wide sound player, finds packaged sound files and implements the silent
 * player, which records requests instead of playing them. Both of its resource methods look the
 * file up through packagedSoundPath(), so their success means that the file exists.
 */
#include "platform/SoundPlayer.h"

#include "platform/Installed.h"
#include "platform/PortAudioSoundPlayer.h"
#include "platform/Resources.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>

Q_LOGGING_CATEGORY(lcSound, "pavo.sound")

namespace {
Installed<SoundPlayer>& installedPlayer()
{
    // The desktop's audio output; with no device it logs once and plays nothing.
    static Installed<SoundPlayer> player([] { return std::make_shared<PortAudioSoundPlayer>(); });
    return player;
}
} // namespace

SoundPlayer& SoundPlayer::shared()
{
    return installedPlayer().get();
}

QString SoundPlayer::packagedSoundPath(const QString& name, const QString& ext)
{
    if (name.isEmpty())
        return QString();
    const QString path = Resources::pathForResource(name, ext);
    // A request for "wav" in any letter case ends here, found or not, as the fallback would only
    // repeat it. "ring" with "mp3" tries ring.mp3 and then ring.wav.
    if (!path.isNull() || ext.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
        return path;
    return Resources::pathForResource(name, QStringLiteral("wav"));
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
    if (packagedSoundPath(name, ext).isNull()) {
        qCWarning(lcSound) << "no packaged sound" << name << ext;
        return false;
    }
    qCDebug(lcSound) << "short sound" << name << "(no sound device)";
    return true;
}

bool SilentSoundPlayer::playLongResource(const QString& name, const QString& ext, int repeats, double volume)
{
    // Comes before the checks, so a request that is then refused still ends the previous sound.
    stop();
    if (name.isEmpty())
        return false;
    if (packagedSoundPath(name, ext).isNull()) {
        qCWarning(lcSound) << "no packaged sound" << name << ext;
        return false;
    }
    // Keeps the name as asked for, not the file found: "ring.mp3" stays so even when ring.wav was
    // the match.
    current_ = name + "." + ext;
    repeats_ = repeats;
    volume_ = std::clamp(volume, 0.0, 1.0);
    return true;
}

void SilentSoundPlayer::stop() { current_.clear(); }
