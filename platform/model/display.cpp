// display.cpp - the MMSP2 display controller: vertical sync, palette port,
// frame counting and the picture it shows, rendered and saved as PNG.
//
// Modelled: bit 4 of 0x1182 is 1 during the blanking at the end of each
// refresh period, a twelfth of it in whole nanoseconds of the host's
// monotonic clock from the last reset (so a rate above 83,333,333 Hz, whose
// blanking would last no time at all, is refused); a read that finds the
// level unchanged since the previous read sleeps up to 100 us once it has let
// the model go (a poll loop then costs little host time, still sees every
// edge and holds no other thread up), and a read after a whole pulse went by
// unread gives 1 once, so that a loop the host held up still sees one rise
// per period. The palette port takes an index write, then pairs of data
// writes, (green << 8) | blue then red, into consecutive entries. A frame is one write of the first
// start address' high half (0x2914); the script's commands for a frame run
// when the controller next latches: at the next read of 0x1182 (a flip waits
// on it right after programming) or at the next frame, so a frame's scale
// registers, written after its start address, are in force by then.
// The picture: the depth field of 0x28DA (bits 9-10: 1 is 8 bits through the
// palette, 2 is RGB565; anything else shows black), the line stride 0x290C,
// the scale factors 0x2906 and 0x2908/0x290A, read as the driver computes
// them (horizontal: 1024ths of a source pixel per physical pixel; vertical:
// source bytes per physical line, in units of one virtual line, the stride,
// or half of it when interlaced). Interlaced: even physical lines come from
// the field at 0x290E/0x2910, odd ones from 0x2912/0x2914, each stepping by
// the stride; this is the flip's assignment (the mode set's first frame shows
// its two fields swapped). Pixels outside video memory show black; a blitter
// operation whose busy time has passed is shown done.
// Not modelled: the display and clock enable bits, overscan, timing of
// anything but the sync bit, registers not named here.
#include "mmsp2_model.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <png.h>
#include <stdio.h> // fopen
#include <time.h>  // clock_gettime

#include <algorithm>
#include <array>
#include <vector>

namespace model {
namespace {

using namespace mmsp2;

constexpr uint16_t DEPTH_SHIFT = 9, DEPTH_MASK = 3;
constexpr uint16_t DEPTH_8BPP = 1, DEPTH_16BPP = 2;
constexpr int BLANKING_TWELFTHS = 1; // share of a refresh period with the sync bit 1
constexpr int64_t POLL_SLEEP_NS = 100000;

struct Colour {
    uint8_t r, g, b;
};

int refresh_hz = 60;
int64_t epoch_ns; // the sync bit's phase starts here
unsigned long frames;
bool frame_latched = true; // false from a frame's start until its commands run
int last_sync_level = -1;  // the level the previous read of 0x1182 gave
int64_t last_read_ns;      // when it was made, from the epoch

std::array<Colour, 256> palette;
uint8_t palette_index;
bool palette_second_write; // the next data write is an entry's red
uint16_t palette_green_blue;

int64_t monotonic_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t period_ns(int hz)
{
    return 1000000000 / hz;
}

void latch_frame()
{
    if (frame_latched)
        return;
    frame_latched = true;
    script_frame(frames);
}

uint32_t start_address(uint32_t low, uint32_t high)
{
    return uint32_t(io_stored(low)) | uint32_t(io_stored(high)) << 16;
}

// The colour of one pixel at a physical address, as the controller sends it.
Colour fetch(uint32_t physical, uint16_t depth)
{
    const uint32_t bytes = depth == DEPTH_16BPP ? 2 : 1;
    if (physical < VIDEO_MEMORY_BASE || physical - VIDEO_MEMORY_BASE > VIDEO_MEMORY_SIZE - bytes)
        return {0, 0, 0};
    const uint8_t *p = video_memory() + (physical - VIDEO_MEMORY_BASE);
    if (depth == DEPTH_8BPP)
        return palette[*p];
    uint16_t v = uint16_t(p[0] | p[1] << 8);
    uint8_t r = uint8_t(v >> 11), g = uint8_t((v >> 5) & 0x3F), b = uint8_t(v & 0x1F);
    return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows of width RGB triples
};

// What the display shows now, at its physical size: a blitter operation whose
// busy time has passed is in it, whether or not its thread has woken yet.
Picture render()
{
    blitter_settle();
    Picture pic;
    pic.width = io_stored(IO_DISPLAY_WIDTH) + 1;
    pic.height = io_stored(IO_DISPLAY_HEIGHT) + 1;
    pic.rgb.assign(size_t(pic.width) * size_t(pic.height) * 3, 0);

    const uint16_t depth = (io_stored(IO_RGB_CONTROL) >> DEPTH_SHIFT) & DEPTH_MASK;
    if (depth != DEPTH_8BPP && depth != DEPTH_16BPP)
        return pic;
    const bool interlaced = (io_stored(IO_DISPLAY_CONTROL) & DISPLAY_CONTROL_INTERLACED) != 0;
    const uint64_t stride = io_stored(IO_LINE_STRIDE);
    const uint64_t line_unit = interlaced ? stride / 2 : stride;
    const uint64_t hscale = io_stored(IO_SCALE_H);
    const uint64_t vscale = start_address(IO_SCALE_V_LOW, IO_SCALE_V_HIGH);
    const uint32_t bytes = depth == DEPTH_16BPP ? 2 : 1;
    const uint32_t first = start_address(IO_START_A_LOW, IO_START_A_HIGH);
    const uint32_t even_field = start_address(IO_START_B_LOW, IO_START_B_HIGH);

    uint8_t *out = pic.rgb.data();
    for (int y = 0; y < pic.height; ++y) {
        uint64_t row = interlaced ? uint64_t(y / 2) : uint64_t(y);
        uint32_t field = interlaced && (y % 2) == 0 ? even_field : first;
        uint64_t source_line = line_unit ? row * vscale / line_unit : 0;
        uint64_t line = field + source_line * stride;
        for (int x = 0; x < pic.width; ++x) {
            uint64_t address = line + (uint64_t(x) * hscale >> 10) * bytes;
            Colour c = address <= UINT32_MAX ? fetch(uint32_t(address), depth) : Colour{0, 0, 0};
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    return pic;
}

// Writes the picture as an 8-bit RGB PNG; false on any failure.
bool write_png(const char *path, const Picture &pic)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false; // set after the last call that may jump back
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(pic.width), png_uint_32(pic.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < pic.height; ++y)
            png_write_row(png, pic.rgb.data() + size_t(y) * size_t(pic.width) * 3);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return fclose(file) == 0 && ok;
}

} // namespace

void display_reset()
{
    refresh_hz = 60;
    epoch_ns = monotonic_ns();
    frames = 0;
    frame_latched = true;
    last_sync_level = -1;
    last_read_ns = 0;
    palette.fill({0, 0, 0});
    palette_index = 0;
    palette_second_write = false;
    palette_green_blue = 0;
}

bool display_keeps(int hz)
{
    return hz > 0 && period_ns(hz) * BLANKING_TWELFTHS / 12 >= 1;
}

bool display_vsync_level()
{
    latch_frame();
    const int64_t period = period_ns(refresh_hz);
    const int64_t high_from = period - period * BLANKING_TWELFTHS / 12;
    const int64_t now = monotonic_ns() - epoch_ns;
    const int64_t phase = now % period;
    int level = phase >= high_from ? 1 : 0;
    // A pulse that rose and fell since the previous read is reported once, so
    // a poll loop that the host held up still sees every frame.
    int64_t latest_rise = now - phase + high_from;
    if (latest_rise > now)
        latest_rise -= period;
    const bool missed = level == 0 && latest_rise > last_read_ns;
    last_read_ns = now;
    if (missed)
        level = 1;
    else if (level == last_sync_level) {
        int64_t to_edge = level ? period - phase : high_from - phase;
        pause_after_unlock(long(to_edge < POLL_SLEEP_NS ? to_edge : POLL_SLEEP_NS));
    }
    last_sync_level = level;
    return level != 0;
}

void display_register_written(uint32_t offset, uint16_t value)
{
    switch (offset) {
    case IO_PALETTE_INDEX:
        palette_index = uint8_t(value);
        palette_second_write = false;
        return;
    case IO_PALETTE_DATA:
        if (!palette_second_write) {
            palette_green_blue = value;
            palette_second_write = true;
            return;
        }
        palette[palette_index++] = {uint8_t(value), uint8_t(palette_green_blue >> 8), uint8_t(palette_green_blue)};
        palette_second_write = false;
        return;
    case IO_START_A_HIGH:
        latch_frame();
        ++frames;
        frame_latched = false;
        return;
    default:
        return;
    }
}

void display_configure(int width, int height, bool interlaced, int hz)
{
    (void)width; // the size and interlace live in the registers
    (void)height;
    (void)interlaced;
    refresh_hz = hz;
}

} // namespace model

extern "C" int mmsp2_display_save_png(const char *path)
{
    model::ModelLock lock;
    if (!path)
        return -1;
    return model::write_png(path, model::render()) ? 0 : -1;
}

extern "C" unsigned long mmsp2_display_frames(void)
{
    model::ModelLock lock;
    return model::frames;
}

extern "C" int mmsp2_display_pixels(uint8_t *rgb, size_t size)
{
    model::ModelLock lock;
    model::Picture pic = model::render();
    if (!rgb || size < pic.rgb.size())
        return -1;
    std::copy(pic.rgb.begin(), pic.rgb.end(), rgb);
    return 0;
}
