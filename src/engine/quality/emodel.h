#ifndef PAVO_ENGINE_EMODEL_H
#define PAVO_ENGINE_EMODEL_H

/* Call-quality estimator after the E-model of ITU-T G.107, in 32-bit fixed point.
 * R, MOS, impairments and loss are Q14 (x 16384); delays are milliseconds.
 * One estimator per process; callers serialise access (the Conductor's statistics lock). */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    EMODEL_METRIC_MOS = 0,
    EMODEL_METRIC_RTT = 1,
    EMODEL_METRIC_LOSS = 2,
    EMODEL_METRIC_BURST = 3,
    EMODEL_METRIC_IE = 4,
    EMODEL_METRICS = 5
};

typedef struct {
    int16_t count;
    int32_t sum;
    int32_t mean;
    int32_t min;
    int32_t max;
    int32_t last;
} EmodelMetric;

typedef struct {
    EmodelMetric metric[EMODEL_METRICS];
} EmodelStats;

/* The result of the last update, for diagnostics and tests. */
typedef struct {
    int32_t r;      /* Q14 */
    int32_t mos;    /* Q14 */
    int32_t id;     /* Q14 */
    int32_t ie_eff; /* Q14 */
    int32_t ppl;    /* Q14, after clamping */
    int32_t bpl;    /* Q14 */
    int32_t burst_r;/* Q14 */
    int32_t tr;     /* ms, after clamping */
} EmodelResult;

void emodel_init(void);
void emodel_set_payload_type(int payload_type);
void emodel_clear_codec(void);
void emodel_set_codec_class(int codec_class);
int32_t emodel_codec_impairment(void);
/* One estimation and statistics update; returns 1 when a parameter was clamped. */
int emodel_update(int jitter_buffer_ms, int round_trip_ms, int32_t loss_q14);
void emodel_get_stats(EmodelStats* out);
void emodel_clear_stats(void);
void emodel_last_result(EmodelResult* out);

/* The pieces, for tests: Id(Tr) in Q14 and MOS (Q14) from R (Q14). */
int32_t emodel_delay_impairment(int32_t tr_ms);
int32_t emodel_mos_from_r(int32_t r_q14);

#ifdef __cplusplus
}
#endif

#endif
