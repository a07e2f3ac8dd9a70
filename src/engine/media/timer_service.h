#pragma once

// A small table of media timers, each driven by a thread of its own that calls its
// callback every interval, in whole 10 ms steps (the call engine delivers its media
// events on one). Indexes run 0 to 9; every function refuses any other index.
constexpr int kTimerSlots = 10;
constexpr int kTimerStepMs = 10;

using tm_callback = void (*)(int index);

int tm_init();
int tm_uninit();
// A new timer (not yet running): index 0..9, or -1 when the table is full.
int tm_create_timer(int one_shot, int interval_ms, tm_callback callback);
int tm_start_timer(int index);
int tm_stop_timer(int index);
int tm_delete_timer(int index);
// Whether the timer in a slot runs (for tests and diagnostics); false for an empty slot.
bool tm_timer_running(int index);
