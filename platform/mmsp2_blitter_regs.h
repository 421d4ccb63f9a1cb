/* mmsp2_blitter_regs.h - the MMSP2 blitter's registers: offsets in its
 * 256-byte window (0xE0020000, mmsp2_io_regs.h) and the fields the video
 * driver programs and the console model carries out. Every register is 32 bits
 * wide and written whole. C++ only.
 */
#ifndef MMSP2_BLITTER_REGS_H
#define MMSP2_BLITTER_REGS_H

#include <stdint.h>

namespace mmsp2 {

/* ---- Register offsets (bytes from the start of the window) -------------- */

constexpr uint32_t BLIT_DST_CONTROL = 0x00;     /* destination depth and byte position */
constexpr uint32_t BLIT_DST_ADDRESS = 0x04;     /* physical address, low two bits clear */
constexpr uint32_t BLIT_DST_STRIDE = 0x08;      /* signed bytes from one line to the next */
constexpr uint32_t BLIT_SRC_CONTROL = 0x0C;     /* source enable and format */
constexpr uint32_t BLIT_SRC_ADDRESS = 0x10;     /* as the destination address */
constexpr uint32_t BLIT_SRC_STRIDE = 0x14;      /* as the destination stride */
constexpr uint32_t BLIT_PATTERN_CONTROL = 0x20; /* pattern selection */
constexpr uint32_t BLIT_COLOUR_A = 0x24;        /* first colour: pattern, set 1-bit pixels */
constexpr uint32_t BLIT_COLOUR_B = 0x28;        /* second colour: clear 1-bit pixels */
constexpr uint32_t BLIT_SIZE = 0x2C;            /* (lines << 16) | pixels */
constexpr uint32_t BLIT_CONTROL = 0x30;         /* raster operation, directions, colour key */
constexpr uint32_t BLIT_STATUS = 0x34;          /* write 1 to start; bit 0 busy */

/* ---- Destination control ------------------------------------------------ */

constexpr uint32_t DST_16BPP = 0x20;          /* 16-bit pixels; clear for 8-bit */
constexpr uint32_t DST_FLUSH = 0x40;          /* set only by the flush */
constexpr uint32_t BYTE_POSITION_SHIFT = 3;   /* first pixel's byte in its word, << 3 */
constexpr uint32_t BYTE_POSITION_MASK = 0x18;

/* ---- Source control ----------------------------------------------------- */

constexpr uint32_t SRC_ENABLE = 0x100;        /* a source takes part */
constexpr uint32_t SRC_FROM_MEMORY = 0x080;   /* ... read from video memory */
constexpr uint32_t SRC_FORMAT_MASK = 0x07F;   /* the source format below */
constexpr uint32_t SRC_FORMAT_16BPP = 0x20;   /* with the byte position in bits 3-4 */
constexpr uint32_t SRC_FORMAT_1BPP = 0x40;    /* with the first pixel's bit index in bits 0-4 */
constexpr uint32_t SRC_BIT_INDEX_MASK = 0x1F;

/* ---- Pattern control ---------------------------------------------------- */

constexpr uint32_t PATTERN_SOLID = 0x30;      /* a solid pattern of the first colour */

/* ---- Blit size ------------------------------------------------------------ */

constexpr uint32_t SIZE_LINES_SHIFT = 16;
constexpr uint32_t SIZE_PIXELS_MASK = 0xFFFF;

/* ---- Blit control --------------------------------------------------------- */

constexpr uint32_t ROP_MASK = 0xFF;           /* ternary raster operation */
constexpr uint32_t ROP_COPY = 0xCC;           /* source */
constexpr uint32_t ROP_PATTERN = 0xF0;        /* pattern */
constexpr uint32_t ROP_KEEP = 0xAA;           /* destination: no pixel changes */
constexpr uint32_t CONTROL_LEFT_TO_RIGHT = 0x100; /* clear: each line right to left */
constexpr uint32_t CONTROL_TOP_TO_BOTTOM = 0x200; /* clear: bottom line first */
constexpr uint32_t CONTROL_ENABLE = 0x400;    /* set in every operation started */
constexpr uint32_t CONTROL_COLOUR_KEY = 0x800; /* skip source pixels equal to the key */
constexpr uint32_t CONTROL_KEY_SHIFT = 16;    /* the key in bits 16-31 */

/* ---- Blit status ---------------------------------------------------------- */

constexpr uint32_t STATUS_START = 0x1;        /* written: start the programmed operation */
constexpr uint32_t STATUS_BUSY = 0x1;         /* read: an operation is running */

/* ---- The flush: an 8-pixel keep-destination operation at the start of
 * video memory that lets the CPU at pixels once it has ended ------------- */

constexpr uint32_t FLUSH_DST_CONTROL = DST_FLUSH | DST_16BPP;
constexpr uint32_t FLUSH_SRC_CONTROL = SRC_ENABLE;
constexpr uint32_t FLUSH_SIZE = (1u << SIZE_LINES_SHIFT) | 8;
constexpr uint32_t FLUSH_CONTROL = CONTROL_ENABLE | CONTROL_TOP_TO_BOTTOM | CONTROL_LEFT_TO_RIGHT | ROP_KEEP;

/* The blit control of a fill: the pattern, both directions, enabled (0x7F0). */
constexpr uint32_t FILL_CONTROL = CONTROL_ENABLE | CONTROL_TOP_TO_BOTTOM | CONTROL_LEFT_TO_RIGHT | ROP_PATTERN;

} // namespace mmsp2

#endif /* MMSP2_BLITTER_REGS_H */
