/* mmsp2_model.h - C API of the console model (tests and manual runs).
 *
 * The model stands in for the GP2X's /dev/mem windows, I/O registers, display
 * controller, blitter, /dev/GPIO and /dev/batt on a PC. These names and
 * signatures are fixed: programs outside the tree rely on them.
 */
#ifndef MMSP2_MODEL_H
#define MMSP2_MODEL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every register, window, fault, trace and counter to its power-on state. */
void mmsp2_reset(void);
/* The stored value of a 16-bit I/O register (byte offset); no side effect. */
uint16_t mmsp2_io_peek(uint32_t offset);
/* Store a value as the hardware would hold it; no side effect, not traced. */
void mmsp2_io_poke(uint32_t offset, uint16_t value);
/* The blitter register's value (status: bit 0 while busy). */
uint32_t mmsp2_blitter_peek(uint32_t offset);
/* The word that the next /dev/GPIO read gives. */
void mmsp2_set_buttons(uint32_t word);
/* The value that the next /dev/batt read gives. */
void mmsp2_set_battery(uint16_t value);
/* The physical display; 0, or -1 for a size the controller cannot drive. */
int mmsp2_set_display(int width, int height, int interlaced, int refresh_hz);
/* What the display shows now, at the physical size, as PNG; 0 or -1. */
int mmsp2_display_save_png(const char *path);
/* Make the next such operation fail: "open:/dev/mem", "open:/dev/GPIO",
 * "open:/dev/batt", "read:/dev/GPIO", "read:/dev/batt", "mmap:0x03000000"
 * (or any window's physical base). */
void mmsp2_fail_next(const char *what);
/* The number of violations since the last reset. */
unsigned long mmsp2_violations(void);

/* ---- Further calls for tests -------------------------------------------- */

/* One register access through the seam's accessors. */
typedef struct mmsp2_access {
    uint32_t window; /* physical base: 0xC0000000 (I/O) or 0xE0020000 (blitter) */
    uint32_t offset; /* byte offset within the window */
    uint32_t value;  /* the value read or written */
    uint8_t width;   /* 16 or 32 */
    uint8_t write;   /* 1 for a write, 0 for a read */
} mmsp2_access;

/* The register accesses since the last reset or clear, oldest first; the
 * trace keeps the first MMSP2_TRACE_LIMIT and counts the rest as dropped. */
#define MMSP2_TRACE_LIMIT 262144
size_t mmsp2_trace_length(void);
int mmsp2_trace_entry(size_t index, mmsp2_access *entry); /* 0, or -1 past the end */
unsigned long mmsp2_trace_dropped(void);
void mmsp2_trace_clear(void);

/* The mappings of a window (by physical base) that are in place now. */
int mmsp2_mappings(uint32_t base);
/* Copies `length` bytes of a memory window (the ARM940T bank or video
 * memory) from physical address `physical`; 0, or -1 outside a window. */
int mmsp2_memory_read(uint32_t physical, void *buffer, size_t length);
/* Stores `length` bytes into a memory window; 0, or -1 outside a window. */
int mmsp2_memory_write(uint32_t physical, const void *buffer, size_t length);
/* The reason given with the last violation, or "" when there is none. */
const char *mmsp2_last_violation(void);

/* While `hold` is non-zero a started blitter operation stays busy; once the
 * hold is released it completes in its usual time, counted from the release. */
void mmsp2_blitter_hold(int hold);
/* Frames shown since the last reset (programmings of the start address). */
unsigned long mmsp2_display_frames(void);
/* What the display shows now, as rows of 8-bit RGB triples at the physical
 * size (mmsp2_display_save_png's pixels); 0, or -1 when `size` is too small. */
int mmsp2_display_pixels(uint8_t *rgb, size_t size);

/* Stops the clock that the script's time commands count at `ms` milliseconds
 * from the model's start; it then moves only by further calls. Commands due
 * by then run on the model's thread, as at their time, or at a /dev/GPIO read
 * or frame that comes first. Made as the first call into the model, it takes
 * the host's clock out of a test altogether. */
void mmsp2_set_script_time(unsigned long ms);

#ifdef __cplusplus
}
#endif

#endif /* MMSP2_MODEL_H */
