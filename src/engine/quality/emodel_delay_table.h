#ifndef PAVO_ENGINE_EMODEL_DELAY_TABLE_H
#define PAVO_ENGINE_EMODEL_DELAY_TABLE_H

#include <stdint.h>

/* G.107 delay impairment Id (Q14) for Tr = 4, 8, ... 1000 ms, and at Tr = 0. */
#define EMODEL_DELAY_ENTRIES 250
#define EMODEL_DELAY_STEP_MS 4

#ifdef __cplusplus
extern "C" {
#endif

extern const int32_t emodel_delay_at_zero;
extern const int32_t emodel_delay_table[EMODEL_DELAY_ENTRIES];

#ifdef __cplusplus
}
#endif

#endif
