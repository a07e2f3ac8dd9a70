// An INVITE flood with new Call-IDs against the whole engine during a call, on loopback:
// how long an OPTIONS waits for its answer, how much CPU the engine burns, how much
// memory it holds, and whether the call goes on.
//
//   sip_flood_bench [RATE SECONDS DRAIN]   (default: 2000 a second for 10 s, 5 s drain)
#include "cli/Arguments.h"
#include "localplatform/sip/SipFlood.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    long rate = 2000, seconds = 10, drain = 5;
    const int status = cli::read_numbers(argc, argv,
                                         "usage: sip_flood_bench [RATE] [SECONDS] [DRAIN]\n"
                                         "  an INVITE flood of RATE a second (default 2000) for SECONDS (10) during a\n"
                                         "  call, then DRAIN seconds (5) of quiet; prints answer delays, CPU and memory\n",
                                         {{"RATE", 1, 100000, &rate}, {"SECONDS", 1, 3600, &seconds},
                                          {"DRAIN", 0, 3600, &drain}});
    if (status >= 0)
        return status;
    const sip_flood::Result r = sip_flood::run(int(rate), double(seconds), double(drain));
    if (!r.set_up) {
        fprintf(stderr, "set-up failed: %s\n", r.failure.c_str());
        return 1;
    }
    printf("flood %ld INVITE/s for %ld s, %ld s drain (%.1f s wall)\n", rate, seconds, drain, r.wall_s);
    printf("  INVITEs sent %d, final answers %d (%.0f %%)\n", r.invites_sent, r.invites_final,
           r.invites_sent > 0 ? 100.0 * r.invites_final / r.invites_sent : 0.0);
    printf("  OPTIONS sent %d, answered %d, answer delay median %.1f ms, max %.1f ms\n", r.options_sent,
           r.options_answered, r.options_median_ms, r.options_max_ms);
    printf("  engine CPU %.2f s over %.1f s (%.0f %% of one core)\n", r.client_cpu_s, r.wall_s,
           100.0 * r.client_cpu_s / r.wall_s);
    printf("  resident memory before %.1f MB, peak %.1f MB, after %.1f MB\n", r.rss_before_kb / 1024.0,
           r.rss_peak_kb / 1024.0, r.rss_after_kb / 1024.0);
    printf("  call in progress went on: %s\n", r.call_alive ? "yes" : "no");
    return 0;
}
