// The call engine's cost while nothing happens: the engine started as the client starts it
// (SIP core, voice engine on a file device), registered with a scripted registrar on
// loopback, then left alone for SECONDS. Prints the process's CPU time (user + system) and
// its voluntary context switches (each a thread going to sleep: about one a wake-up) per
// second of that wait. Run it under `perf stat` or callgrind for counts of their own.
//
//   engine_idle_bench [SECONDS]   (default 10)
#include "cli/Arguments.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/conductor.h"
#include "engine/conductor/mirn_engine.h"
#include "engine/media/file_audio_device.h"
#include "localplatform/sip/SipTestPeer.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

std::atomic<int> g_registered{0}; // 1 registered, -1 refused

void on_event(engine_event_type type, engine_call_state, const char*, int code)
{
    if (type == ENGINE_EVENT_REGISTRATION)
        g_registered = code == 200 ? 1 : -1;
}

struct Usage {
    double cpu_ms;
    long switches;
};

Usage usage()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(r.ru_utime) + ms(r.ru_stime), r.ru_nvcsw};
}

} // namespace

int main(int argc, char** argv)
{
    long seconds = 10;
    const int done = cli::read_numbers(argc, argv,
                                       "usage: engine_idle_bench [SECONDS]\n"
                                       "  Starts and registers the call engine against a scripted registrar on loopback,\n"
                                       "  waits SECONDS (default 10, at most 3600) and prints the CPU time and wake-ups\n"
                                       "  per second of that wait.\n",
                                       {{"SECONDS", 1, 3600, &seconds}});
    if (done >= 0)
        return done;

    Conductor::options co;
    co.device_factory = [] { return std::make_shared<file_audio_device>(file_audio_device::options{}); };
    co.bind_ip = "127.0.0.1";
    Conductor::SetOptions(co);
    auto engine = std::make_unique<MirnEngine>();
    LinphoneCoreOptions lo;
    lo.local_ip_probe = "127.0.0.1";
    linphonec_set_core_options(lo);
    if (linphonec_set_media_engine(engine.get()) != 0 || linphonec_set_event_callback(on_event) != 0 ||
        linphonec_start(nullptr, "linux", "engine_idle_bench", "1.0") != 0) {
        fprintf(stderr, "engine_idle_bench: the engine did not start\n");
        return 1;
    }
    sip_test::Peer registrar;
    const std::string server = "127.0.0.1:" + std::to_string(registrar.port());
    int status = 0;
    if (linphonec_register(server.c_str(), "1001", "e10adc3949ba59abbe56e057f20f883e", "", 1) != 0) {
        fprintf(stderr, "engine_idle_bench: the registration was refused\n");
        status = 1;
    } else if (auto reg = registrar.receive(3000); !reg || reg->text.rfind("REGISTER", 0) != 0) {
        fprintf(stderr, "engine_idle_bench: no REGISTER\n");
        status = 1;
    } else {
        registrar.reply(sip_test::response_to(reg->text, 200, "OK", "",
                                              "Contact: " + sip_test::header(reg->text, "Contact") + ";expires=3600\r\n"));
        for (int i = 0; i < 300 && g_registered == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (g_registered != 1) {
            fprintf(stderr, "engine_idle_bench: not registered\n");
            status = 1;
        }
    }
    if (status == 0) {
        // Whatever the registration set going has settled before the wait is measured.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Usage a = usage();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Usage b = usage();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        printf("idle engine, %.1f s: CPU %.3f ms/s (%.3f %% of a core), %.1f wake-ups/s\n", s, (b.cpu_ms - a.cpu_ms) / s,
               (b.cpu_ms - a.cpu_ms) / s / 10, double(b.switches - a.switches) / s);
    }
    linphonec_destroy();
    linphonec_stop_idle();
    linphonec_clear_media_engine();
    return status;
}
