// red_line.h - a blitter program for the display tests: a red fill of the
// first line of a 320-pixel, 16-bit screen at the start of video memory.
#pragma once

#include "console_io.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"

#include <fcntl.h>
#include <sys/mman.h>

// Maps the blitter and writes the program, not yet started; the registers'
// mapping, or null when /dev/mem or the mapping failed.
inline volatile uint32_t *program_red_line()
{
    using namespace mmsp2;
    int fd = console_open("/dev/mem", O_RDWR);
    if (fd < 0)
        return nullptr;
    void *b = console_mmap(nullptr, BLITTER_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, BLITTER_BASE);
    if (b == MAP_FAILED)
        return nullptr;
    auto *regs = static_cast<volatile uint32_t *>(b);
    const uint32_t program[][2] = {
        {BLIT_DST_CONTROL, DST_16BPP}, {BLIT_DST_ADDRESS, VIDEO_MEMORY_BASE}, {BLIT_DST_STRIDE, 640},
        {BLIT_SRC_CONTROL, 0},         {BLIT_PATTERN_CONTROL, PATTERN_SOLID}, {BLIT_COLOUR_A, 0xF800},
        {BLIT_SIZE, 1u << SIZE_LINES_SHIFT | 320}, {BLIT_CONTROL, FILL_CONTROL},
    };
    for (const auto &r : program)
        console_write32(regs + r[0] / 4, r[1]);
    return regs;
}
