/*
 * Turns round-trip time, packet loss and jitter-buffer size into a rating R and a MOS, with the
 * codec's own impairment held in g_ie between calls. emodel_update starts from default parameters,
 * puts in the measured ones, clamps them, and subtracts the delay and loss impairments from a
 * fixed base to get R, which emodel_mos_from_r maps to MOS. The result goes to g_last and running
 * figures go to g_stats. Set the codec before updating, because the setters affect only later
 * estimates.
 */
#include "engine/quality/emodel.h"

#include "engine/quality/emodel_delay_table.h"
#include "engine/quality/fixed_point.h"

#include <string.h>

#define Q14(x) ((int32_t)((x) * 16384))

/* Ie in Q14, about 0.97, 4.44 and 22.78. bpl_row compares g_ie with these exact values, so a new
   one needs its own row in kBpl. */
enum { IE_CLASS_1 = 15930, IE_CLASS_2 = 72766, IE_CLASS_5 = 373219 };

/* Packet-loss robustness Bpl (Q14) by codec impairment and whole loss percent: columns
 * 0..20 %, then 21-22, 23-25, 26-28 and 29 % or more. */
static const int32_t kBpl[4][25] = {
    {16384, 168380, 240678, 296121, 364972, 410445, 443916, 487686, 501011, 554394, 543107, 582635, 573122,
     574115, 574521, 593694, 594661, 609126, 613825, 646768, 673807, 681912, 623041, 598347, 679559},
    {16384, 156626, 172447, 228493, 286936, 316606, 357263, 397604, 410318, 446824, 445787, 483575, 480349,
     491336, 505220, 524272, 534125, 549857, 560508, 591918, 616215, 631877, 595898, 612178, 621378},
    {16384, 183737, 154783, 206861, 249314, 275322, 307746, 342247, 356018, 382190, 381333, 407621, 408419,
     413490, 420839, 434520, 450049, 459701, 467411, 489842, 508889, 529315, 505115, 518821, 519555},
    {16384, 417084, 286479, 327357, 358492, 404722, 416396, 430575, 465094, 456468, 450804, 452652, 482840,
     472846, 477290, 466790, 484806, 495146, 491944, 500138, 515763, 525266, 528192, 505671, 502443},
};

typedef struct {
    int32_t slr, rlr, telr, t, tr, ta, nc, wepl, ppl, bpl, burst_r;
} TransmissionParams;

typedef struct {
    int32_t ps, ds, pr, dr, stmr;
} RoomParams;

static int32_t g_ie = IE_CLASS_5;
static EmodelStats g_stats;
static EmodelResult g_last;

static int clamp(int32_t* v, int32_t lo, int32_t hi)
{
    if (*v < lo) {
        *v = lo;
        return 1;
    }
    if (*v > hi) {
        *v = hi;
        return 1;
    }
    return 0;
}

void emodel_clear_stats(void) { memset(&g_stats, 0, sizeof g_stats); }

void emodel_init(void)
{
    g_ie = IE_CLASS_5;
    emodel_clear_stats();
}

/* Changing the payload type also starts the statistics afresh, whereas emodel_set_codec_class and
   emodel_clear_codec keep them. */
void emodel_set_payload_type(int payload_type)
{
    g_ie = payload_type == 18 ? IE_CLASS_5 : 0;
    emodel_clear_stats();
}

void emodel_clear_codec(void) { g_ie = 0; }

void emodel_set_codec_class(int codec_class)
{
    switch (codec_class) {
    case 1: g_ie = IE_CLASS_1; break;
    case 2: g_ie = IE_CLASS_2; break;
    case 5: g_ie = IE_CLASS_5; break;
    default: g_ie = 0; break;
    }
}

int32_t emodel_codec_impairment(void) { return g_ie; }

/* Interpolates linearly between neighbouring table entries: Tr = 6 gives k = 1 and frac = 2,
   halfway between the values for 4 and 8 ms. From 1000 ms on, the last entry is returned, which
   keeps k inside the table. */
int32_t emodel_delay_impairment(int32_t tr)
{
    if (tr <= 0)
        return emodel_delay_at_zero;
    const int32_t k = tr / EMODEL_DELAY_STEP_MS; /* entry k-1 holds Tr = 4k */
    if (k >= EMODEL_DELAY_ENTRIES)
        return emodel_delay_table[EMODEL_DELAY_ENTRIES - 1];
    const int32_t lo = k == 0 ? emodel_delay_at_zero : emodel_delay_table[k - 1];
    const int32_t hi = emodel_delay_table[k];
    const int32_t frac = tr - k * EMODEL_DELAY_STEP_MS;
    return L_add(lo, (hi - lo) * frac / EMODEL_DELAY_STEP_MS);
}

/* R = 50 gives 16433 + 28672 - 2867 = 42238, about 2.58. The products are 64-bit because two Q14
   values multiplied can exceed 32 bits. */
int32_t emodel_mos_from_r(int32_t r)
{
    if (r < 0)
        return Q14(1.0);
    if (r > Q14(100))
        return Q14(4.5);
    /* 1 + 0.035 R + 7e-6 R (R - 60) (100 - R) */
    const int64_t linear = (int64_t)r * 35 / 1000;
    const int64_t cubic = (((int64_t)r * (r - Q14(60))) >> 14) * (Q14(100) - r) >> 14; /* Q14 */
    const int64_t curve = cubic * 7 / 1000000;
    return L_add(L_add(16433, (int32_t)linear), (int32_t)curve);
}

static int bpl_column(int32_t loss_q14)
{
    const int32_t percent = loss_q14 >> 14;
    if (percent <= 20)
        return percent < 0 ? 0 : (int)percent;
    if (percent <= 22)
        return 21;
    if (percent <= 25)
        return 22;
    if (percent <= 28)
        return 23;
    return 24;
}

static int bpl_row(int32_t ie)
{
    if (ie == 0)
        return 0;
    if (ie == IE_CLASS_1)
        return 1;
    if (ie == IE_CLASS_2)
        return 2;
    return 3;
}

static void stats_add(EmodelMetric* m, int32_t v)
{
    /* The first sample sets min and max directly; starting from the cleared zeros would pin min at
       0 for positive values. */
    if (m->count == 0) {
        m->count = 1;
        m->sum = m->mean = m->min = m->max = m->last = v;
        return;
    }
    if (v < m->min)
        m->min = v;
    if (v > m->max)
        m->max = v;
    m->last = v;
    m->sum = L_add(m->sum, v);
    /* After 32767 samples the count wraps to negative values, and the mean then keeps its last
       value instead of being divided by a count of zero or below. */
    m->count = (int16_t)(uint16_t)((uint16_t)m->count + 1u);
    if (m->count > 0)
        m->mean = m->sum / m->count;
}

int emodel_update(int jitter_buffer_ms, int round_trip_ms, int32_t loss_q14)
{
    TransmissionParams p = {8, 2, 65, 0, 0, 0, -70, 110, 0, Q14(1.0), Q14(1.0)};
    RoomParams room = {35, 3, 35, 3, 15};
    int32_t advantage = 0;

    if (round_trip_ms != 0) {
        p.tr = round_trip_ms;
        p.t = p.ta = round_trip_ms / 2;
    }
    /* Loss is a percentage, so Q14(1) is 1 %. Below that ppl stays 0 and the codec impairment is
       used unchanged. */
    if (loss_q14 >= Q14(1)) {
        p.ppl = loss_q14;
        p.bpl = kBpl[bpl_row(g_ie)][bpl_column(loss_q14)];
    }
    if (loss_q14 != 0 && jitter_buffer_ms != 0) {
        /* 164 / 16384 is about 0.01 and turns percent into a fraction: 2 % (32768) becomes 328, or
           0.02 in Q14. */
        const int32_t fraction = (int32_t)((int64_t)loss_q14 * 164 / 16384);
        int32_t q = jitter_buffer_ms > 0 ? L_sub(Q14(1), fraction) / jitter_buffer_ms : 0;
        clamp(&q, 0, 100);
        /* 1 + q / 100, q read as Q14: barely above 1.0 for real buffer sizes */
        p.burst_r = L_add(Q14(1), q / 100);
    }

    /* ppl is cut to 30 % only after the Bpl column was chosen from the full loss. The 1000 ms
       limit on tr matches the end of the delay table. */
    int clamped = 0;
    clamped |= clamp(&p.slr, 0, 18);
    clamped |= clamp(&p.rlr, -5, 14);
    clamped |= clamp(&p.telr, 5, 65);
    clamped |= clamp(&p.t, 0, 500);
    clamped |= clamp(&p.tr, 0, 1000);
    clamped |= clamp(&p.ta, 0, 500);
    clamped |= clamp(&p.nc, -80, -40);
    clamped |= clamp(&p.wepl, 5, 110);
    clamped |= clamp(&p.ppl, 0, Q14(30));
    clamped |= clamp(&p.bpl, 0, Q14(60));
    clamped |= clamp(&p.burst_r, Q14(1.0), Q14(2.0));
    clamped |= clamp(&room.ps, 35, 85);
    clamped |= clamp(&room.ds, -3, 3);
    clamped |= clamp(&room.pr, 35, 85);
    clamped |= clamp(&room.dr, -3, 3);
    clamped |= clamp(&room.stmr, 10, 20);
    clamped |= clamp(&advantage, 0, 20);

    int32_t ie_eff = g_ie;
    if (p.ppl != 0) {
        /* Ie + (95 - Ie) Ppl / (Ppl / BurstR + Bpl) */
        const int32_t ppl_over_burst = L_divide(p.ppl, p.burst_r);
        const int32_t den = L_add(ppl_over_burst, p.bpl);
        const int32_t ratio = L_divide(p.ppl, den);
        ie_eff = L_add(L_add(g_ie, L_mult_q14(L_sub(Q14(95), g_ie), ratio)), 49);
    }

    const int32_t id = emodel_delay_impairment(p.tr);
    const int32_t r = L_add(L_sub(L_sub(L_sub(1552692, 7986), id), ie_eff), L_shl(advantage, 14));
    const int32_t mos = emodel_mos_from_r(r);

    g_last.r = r;
    g_last.mos = mos;
    g_last.id = id;
    g_last.ie_eff = ie_eff;
    g_last.ppl = p.ppl;
    g_last.bpl = p.bpl;
    g_last.burst_r = p.burst_r;
    g_last.tr = p.tr;

    /* Shifting by 6 stores Q8, so a MOS of 1.0 is kept as 256. Loss and round trip go in
       unclamped, unlike in g_last, and a zero round trip is left out so that it does not pull the
       mean down. */
    stats_add(&g_stats.metric[EMODEL_METRIC_MOS], L_shr(mos, 6));
    stats_add(&g_stats.metric[EMODEL_METRIC_LOSS], L_shr(loss_q14, 6));
    if (round_trip_ms != 0)
        stats_add(&g_stats.metric[EMODEL_METRIC_RTT], round_trip_ms);
    stats_add(&g_stats.metric[EMODEL_METRIC_IE], L_shr(g_ie, 6));
    stats_add(&g_stats.metric[EMODEL_METRIC_BURST], L_shr(p.burst_r, 6));
    return clamped;
}

void emodel_get_stats(EmodelStats* out)
{
    if (out)
        *out = g_stats;
}

void emodel_last_result(EmodelResult* out)
{
    if (out)
        *out = g_last;
}
