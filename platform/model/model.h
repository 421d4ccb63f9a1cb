// model.h - the hooks between the console model's files (not installed).
//
// machine.cpp (windows, mutex, faults, trace, reset), seam.cpp (the console_*
// calls) and io.cpp (the I/O block, /dev/GPIO and /dev/batt values) stand
// behind blitter.cpp, display.cpp and script.cpp, which fill in their devices
// through the hooks below. Every hook is called with the model's mutex held;
// a public mmsp2_* function in any file takes it with ModelLock.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace model {

// ---- machine.cpp: shared state --------------------------------------------

// Holds the model's (recursive) mutex for its lifetime.
struct ModelLock {
    ModelLock();
    ~ModelLock();
    ModelLock(const ModelLock &) = delete;
    ModelLock &operator=(const ModelLock &) = delete;
};

// Asks for a pause of `ns` nanoseconds (under a second), which the calling
// thread takes once its outermost ModelLock has released the mutex: nothing
// sleeps while it holds the model.
void pause_after_unlock(long ns);

// Creates the windows and runs the power-on reset, once per process; every
// entry point calls it first (cheap after the first time).
void model_start();

// The model's own view of the 5 MB video memory window (offset 0 is physical
// 0x03101000): what every mapping of the window shows.
uint8_t *video_memory();
// The model's own view of the ARM940T's 1 MB bank.
uint8_t *coprocessor_memory();

// Counts one violation (a misuse the hardware would not forgive); `what` is
// kept as the last reason for a test's failure message.
void count_violation(const char *what);
const char *last_violation();

// Windows by physical base; `memfd` is the shared memory behind each.
struct Window {
    uint32_t base;
    uint32_t size;
    int memfd;
    uint8_t *view; // the model's own mapping
};
const Window *window_at(uint32_t physical); // the window that starts at or holds it; null if none
const Window *window_of(uint32_t base);     // the window with this base; null if none

// True (once) when mmsp2_fail_next armed `what`, e.g. "open:/dev/mem".
bool fault_take(const char *what);
// One register access through the seam, in order.
void trace_record(uint32_t window, uint32_t offset, uint32_t value, int width, bool write);

// ---- io.cpp: the I/O block -------------------------------------------------

uint16_t io_read(uint32_t offset);               // a traced bus read, with side effects
void io_write(uint32_t offset, uint16_t value);  // a traced bus write, with side effects
uint16_t io_stored(uint32_t offset);             // the stored value, no side effect
void io_store(uint32_t offset, uint16_t value);  // store without side effect or trace
void io_reset();                                 // the power-on table
uint32_t gpio_word();                            // what a /dev/GPIO read gives now
uint16_t battery_value();                        // what a /dev/batt read gives now

// ---- blitter.cpp -------------------------------------------------------------

uint32_t blitter_read(uint32_t offset);               // 32-bit register read (offset in bytes)
void blitter_write(uint32_t offset, uint32_t value);  // 32-bit register write
void blitter_reset();                                 // power-on state
void blitter_settle();  // completes the running operation if its busy time has passed
// In a forked child, before anything else runs there (the child's register
// view is already its own): an operation the parent started is the parent's.
void blitter_forked();

// ---- display.cpp -------------------------------------------------------------

void display_reset();  // power-on state: 320x240 LCD at 60 Hz
// The current level of bit 4 of 0x1182 (vertical sync status); io_read of
// 0x1182 merges it into the stored value.
bool display_vsync_level();
// Called after every bus write to 0x2800-0x29FF, once stored.
void display_register_written(uint32_t offset, uint16_t value);
// True for a refresh rate whose blanking the sync bit can show: at least one
// nanosecond of the host's clock each period.
bool display_keeps(int refresh_hz);
// The physical display that mmsp2_set_display accepted (its size registers are
// already set when this runs).
void display_configure(int width, int height, bool interlaced, int refresh_hz);

// ---- script.cpp --------------------------------------------------------------

void script_start();              // once per process, at model_start (reads MMSP2_SCRIPT)
void script_frame(unsigned long frame); // once per frame, from display.cpp
void script_gpio_read();          // before every /dev/GPIO read (time-based commands)
// A script with time commands also runs them on a thread of its own, which
// takes ModelLock like any caller: it relies on I/O register writes (the
// display registers and palette a snapshot reads) and the button word being
// changed only under the model's mutex. Video memory it reads as the display
// controller does, while the program may be writing it.

} // namespace model
