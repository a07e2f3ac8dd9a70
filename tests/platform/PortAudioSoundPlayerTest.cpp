// The desktop's sound output through PortAudio. This machine has no sound card: ALSA's file
// plugin stands in for one (the default device writes what it is given to a file, as fast as
// it is given), so the tests hear what the player plays. Without any device the player plays
// nothing and says so.
#include "engine/portaudio/portaudio_host.h"
#include "platform/PortAudioSoundPlayer.h"
#include "platform/Resources.h"
#include "platform/SoundClip.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Points ALSA at a configuration of the test's own. Each test runs in a process of its own
// (ctest), so the sound system reads it fresh.
class SoundDevice {
public:
    // With `device`, ALSA's default device writes raw samples to `output()`; without, the
    // machine's own configuration (this machine has no sound card).
    explicit SoundDevice(bool device)
    {
        setenv("JACK_NO_START_SERVER", "1", 1);
        if (!device) {
            unsetenv("ALSA_CONFIG_PATH");
            return;
        }
        const QString conf = dir.filePath("asound.conf");
        QFile f(conf);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"%1\"\n  format \"raw\"\n}\n")
                    .arg(output())
                    .toUtf8());
        f.close();
        const QString path = QStringLiteral("/usr/share/alsa/alsa.conf:") + conf;
        setenv("ALSA_CONFIG_PATH", path.toLocal8Bit().constData(), 1);
    }
    QString output() const { return dir.filePath("out.raw"); }
    // What the device was given, as float samples.
    std::vector<float> written() const
    {
        QFile f(output());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray b = f.readAll();
        std::vector<float> s(size_t(b.size()) / 4);
        std::memcpy(s.data(), b.constData(), s.size() * 4);
        return s;
    }

private:
    QTemporaryDir dir;
};

size_t audible(const std::vector<float>& s)
{
    size_t n = 0;
    for (float v : s)
        n += std::abs(v) > 0.001f;
    return n;
}

} // namespace

TEST(PortAudioSoundPlayer, WithoutAnOutputDevicePlaysNothingAndSaysSo)
{
    SoundDevice none(false);
    PortAudioSoundPlayer player;
    if (player.hasOutputDevice())
        GTEST_SKIP() << "this machine has a sound output device";
    EXPECT_FALSE(player.playLongResource("CallEnded", "mp3", 0, 1.0));
    EXPECT_FALSE(player.playShortResource("CallEnded", "wav"));
    player.playSystemSound(1201);
    EXPECT_EQ(player.soundingCount(), 0);
    EXPECT_FALSE(player.isLongSoundPlaying());
    player.stop();
}

TEST(PortAudioSoundPlayer, PlaysTheEndToneOnceThroughTheDevice)
{
    SoundDevice device(true);
    PortAudioSoundPlayer player;
    ASSERT_TRUE(player.hasOutputDevice());
    // The handset's name and type: the package carries the tone as a wave file.
    ASSERT_TRUE(player.playLongResource("CallEnded", "mp3", 0, 1.0));
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    SoundClip tone;
    ASSERT_TRUE(SoundClip::fromWaveFile(Resources::pathForResource("CallEnded", "wav"), &tone, nullptr));
    const SoundClip expected = tone.resampled(player.outputRate());
    const std::vector<float> out = device.written();
    EXPECT_NEAR(double(audible(out)), double(audible(expected.samples)), 0.02 * double(audible(expected.samples)));
    float peak = 0, expectedPeak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    for (float v : expected.samples)
        expectedPeak = std::max(expectedPeak, std::abs(v));
    EXPECT_NEAR(peak, expectedPeak, 0.02f);
}

TEST(PortAudioSoundPlayer, RepeatsVolumeAndStop)
{
    SoundDevice device(true);
    PortAudioSoundPlayer player;
    ASSERT_TRUE(player.hasOutputDevice());
    SoundClip tone;
    ASSERT_TRUE(SoundClip::fromWaveFile(Resources::pathForResource("CallEnded", "wav"), &tone, nullptr));
    const size_t once = audible(tone.resampled(player.outputRate()).samples);

    // Two extra loops at half volume.
    ASSERT_TRUE(player.playLongResource("CallEnded", "wav", 2, 0.5));
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    std::vector<float> out = device.written();
    EXPECT_NEAR(double(audible(out)), 3.0 * double(once), 0.03 * 3 * double(once));
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.45f * 0.5f, 0.03f);

    // The ring-back tone loops until stopped; a new long sound replaces it.
    ASSERT_TRUE(player.playLongResource("CallDailling", "mp3", -1, 1.0));
    const size_t before = device.written().size();
    ASSERT_TRUE(pavo::test::waitFor(
        [&] { return device.written().size() > before + 5 * size_t(player.outputRate()); }, 10000))
        << "loops past its own length";
    EXPECT_TRUE(player.isLongSoundPlaying());
    player.stop();
    EXPECT_FALSE(player.isLongSoundPlaying());
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
}

TEST(PortAudioSoundPlayer, KeyClicksAndShortSoundsMixWithTheLongOne)
{
    SoundDevice device(true);
    PortAudioSoundPlayer player;
    ASSERT_TRUE(player.hasOutputDevice());
    player.playSystemSound(1201);
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    const size_t click = audible(device.written());
    EXPECT_GT(click, size_t(player.outputRate()) / 100) << "about 40 ms of click";
    EXPECT_LT(click, size_t(player.outputRate()) / 20);

    player.playSystemSound(4095);  // not a key click: nothing
    EXPECT_EQ(player.soundingCount(), 0);

    ASSERT_TRUE(player.playLongResource("CallDailling", "wav", -1, 1.0));
    ASSERT_TRUE(player.playShortResource("CallEnded", "mp3"));
    player.playSystemSound(1104);
    EXPECT_TRUE(player.isLongSoundPlaying());
    player.stop();  // the long sound only
    EXPECT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    EXPECT_FALSE(player.playShortResource("NoSuchSound", "caf"));
}

TEST(PortAudioSoundPlayer, ARingGoesOnWhileTheCallHasTheDevicesReadAndIsReadAnewOnceOver)
{
    SoundDevice device(true);
    PortAudioSoundPlayer player;
    const auto host = portaudio_host::shared();
    ASSERT_TRUE(player.playLongResource("CallDailling", "wav", -1, 1.0));
    ASSERT_TRUE(pavo::test::waitFor([&] { return device.written().size() > size_t(player.outputRate()) / 2; }, 10000));
    // The call starts: PortAudio is not started anew under the ring.
    ASSERT_TRUE(host->acquire());
    EXPECT_FALSE(host->refresh());
    const size_t before = device.written().size();
    ASSERT_TRUE(pavo::test::waitFor(
        [&] { return device.written().size() > before + size_t(player.outputRate()); }, 10000))
        << "the ring stopped";
    EXPECT_TRUE(player.isLongSoundPlaying());

    // Once the ring is over, its idle stream is closed for the devices to be read anew, and
    // the next sound plays on the device as now read.
    player.stop();
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    const int refreshes = host->refreshes();
    EXPECT_TRUE(host->refresh());
    EXPECT_EQ(host->refreshes(), refreshes + 1);
    host->release();
    ASSERT_TRUE(player.playLongResource("CallEnded", "wav", 0, 1.0));
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    // The device opened anew starts its file anew: the end tone alone.
    SoundClip tone;
    ASSERT_TRUE(SoundClip::fromWaveFile(Resources::pathForResource("CallEnded", "wav"), &tone, nullptr));
    const size_t once = audible(tone.resampled(player.outputRate()).samples);
    EXPECT_NEAR(double(audible(device.written())), double(once), 0.02 * double(once));
}

TEST(PortAudioSoundPlayer, AnOutputThatAppearsAfterStartIsWhereTheNextRingPlays)
{
    SoundDevice none(false);
    PortAudioSoundPlayer player;
    if (player.hasOutputDevice())
        GTEST_SKIP() << "this machine has a sound output device";
    EXPECT_FALSE(player.playLongResource("CallEnded", "wav", 0, 1.0));
    // A sound card comes (ALSA's default device now writes to a file).
    SoundDevice device(true);
    ASSERT_TRUE(player.playLongResource("CallEnded", "wav", 0, 1.0)) << "the output was not seen";
    ASSERT_TRUE(pavo::test::waitFor([&] { return player.soundingCount() == 0; }, 10000));
    EXPECT_GT(audible(device.written()), size_t(player.outputRate()) / 10);
}
