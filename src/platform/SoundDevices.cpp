#include "platform/SoundDevices.h"

#include <QLoggingCategory>

#include "engine/portaudio/portaudio_host.h"

#include <dlfcn.h>

#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace {

// ALSA's and JACK's message hooks, found in the libraries PortAudio already loaded (a
// library that is not loaded is not probed, and has nothing to say).
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

void* loaded(const char* soname)
{
    return dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
}

} // namespace

namespace SoundDevices {

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (void* alsa = loaded("libasound.so.2")) {
            using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
            if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(&quietAlsa);
            dlclose(alsa);
        }
        if (void* jack = loaded("libjack.so.0")) {
            for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
                if (auto set = reinterpret_cast<void (*)(void (*)(const char*))>(dlsym(jack, name)))
                    set(&quietJack);
            dlclose(jack);
        }
    });
}

void reportMissing()
{
    static std::once_flag once;
    std::call_once(once, [] {
        quietLibraries();
        // PortAudio's shared start: when the sound output holds it already, this probes
        // nothing again.
        bool input = false, output = false;
        const auto host = portaudio_host::shared();
        if (host->acquire()) {
            {
                auto hold = host->hold();
                input = host->up() && host->api().default_input() != paNoDevice;
                output = host->up() && host->api().default_output() != paNoDevice;
            }
            host->release();
        }
        if (!input && !output)
            qCWarning(lcSound) << "no sound device: no sound is played and calls carry no voice";
        else if (!output)
            qCWarning(lcSound) << "no sound output device: no sound is played and the far end of a call is not heard";
        else if (!input)
            qCWarning(lcSound) << "no microphone: the far end of a call hears nothing";
    });
}

} // namespace SoundDevices
