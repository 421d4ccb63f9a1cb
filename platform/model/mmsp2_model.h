/* mmsp2_model.h - C API of the console model (tests and manual runs).
 *
 * The model stands in for the GP2X's /dev/mem windows, I/O registers, display
 * controller, blitter, /dev/GPIO and /dev/batt on a PC. These names and
 * signatures are fixed: programs outside the tree rely on them.
 */
#ifndef MMSP2_MODEL_H
#define MMSP2_MODEL_H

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

#ifdef __cplusplus
}
#endif

#endif /* MMSP2_MODEL_H */
