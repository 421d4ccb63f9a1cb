// video_test.cpp - the GP2X video driver's device, initialisation, modes and
// release, through SDL's public API on the console model (the driver's own
// slot where SDL would change what the driver is given or returns).
#include "driver_fixture.h"

#include <fcntl.h>  // fcntl, open
#include <limits.h> // INT_MAX, INT_MIN
#include <stdlib.h>
#include <unistd.h> // close, dup, dup2

#include <string>
#include <vector>

using namespace mmsp2;

namespace {

constexpr long VIDEO_MEMORY = 0x500000;

// The twelve display registers that the driver saves and restores.
constexpr uint32_t SAVED[] = {
    IO_SCALE_H,     IO_SCALE_V_LOW,   IO_SCALE_V_HIGH,  IO_LINE_STRIDE,
    IO_RGB_CONTROL, IO_RGB_CONTROL_2, IO_RGB_CONTROL_3, IO_RGB_CONTROL_4,
    IO_START_A_LOW, IO_START_A_HIGH,  IO_START_B_LOW,   IO_START_B_HIGH,
};

// Falls back to an empty string when SDL_VideoDriverName returns null, for example when no video
// driver is running.
std::string driver_name()
{
    char name[32];
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

// Distinct values in the display registers and the given enable registers,
// as another program could have left them.
void preset_registers(uint16_t clock_enable, uint16_t display_enable)
{
    // Register i gets 0x1100 + i, so the twelve values run from 0x1100 to 0x110B and no two match.
    // A register restored from the wrong slot would show up.
    for (size_t i = 0; i < sizeof SAVED / sizeof SAVED[0]; i++)
        mmsp2_io_poke(SAVED[i], static_cast<uint16_t>(0x1100 + i));
    mmsp2_io_poke(IO_CLOCK_ENABLE, clock_enable);
    mmsp2_io_poke(IO_DISPLAY_ENABLE, display_enable);
}

void expect_registers_preset(uint16_t clock_enable, uint16_t display_enable)
{
    for (size_t i = 0; i < sizeof SAVED / sizeof SAVED[0]; i++)
        EXPECT_EQ(mmsp2_io_peek(SAVED[i]), 0x1100 + i) << std::hex << "register 0x" << SAVED[i];
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE), clock_enable);
    EXPECT_EQ(mmsp2_io_peek(IO_DISPLAY_ENABLE), display_enable);
}

// After a release, or after a failed init, the model must hold no mapping of video memory, the I/O
// registers or the blitter.
void expect_unmapped()
{
    EXPECT_EQ(mmsp2_mappings(VIDEO_MEMORY_BASE), 0);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 0);
    EXPECT_EQ(mmsp2_mappings(BLITTER_BASE), 0);
}

// Offset of a pointer into video memory.
long at(const Uint8 *p)
{
    // Valid only while the driver's private data exists, that is between a successful SDL_Init and
    // SDL_Quit.
    return p - gp2x_hw()->vmem;
}

// The driver's own mode set, with the surface SDL holds as the screen.
SDL_Surface *driver_mode_set(int w, int h, int bpp, Uint32 flags)
{
    // This calls the driver's SetVideoMode hook directly, skipping SDL_SetVideoMode's own size and
    // format handling. The tests therefore see exactly the width, height, depth and flags the
    // driver returns.
    SDL_VideoDevice *device = gp2x_device();
    return device->SetVideoMode(device, device->screen, w, h, bpp, flags);
}

} // namespace

using VideoTest = DriverTest;

TEST_F(VideoTest, GP2XIsChosenWhenNoDriverIsNamed)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_EQ(driver_name(), "GP2X");
    EXPECT_EQ(GP2X_bootstrap.available(), 1);
    EXPECT_STREQ(GP2X_bootstrap.desc, "SDL GP2X video driver");
}

TEST_F(VideoTest, DummyIsChosenWhenNamed)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_EQ(driver_name(), "dummy");
}

TEST_F(VideoTest, InitFillsFormatInfoAndDisplaySize)
{
    // Makes the model report a 720x480 interlaced display at 60 Hz, so that init has to read the
    // physical size and interlacing from it.
    mmsp2_set_display(720, 480, 1, 60);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    EXPECT_EQ(info->hw_available, 1u);
    EXPECT_EQ(info->wm_available, 0u);
    EXPECT_EQ(info->blit_hw, 1u);
    EXPECT_EQ(info->blit_hw_CC, 1u);
    EXPECT_EQ(info->blit_hw_A, 0u);
    EXPECT_EQ(info->blit_sw, 0u);
    EXPECT_EQ(info->blit_fill, 1u);
    // video_mem is in KiB: 0x500000 / 1024 = 5120.
    EXPECT_EQ(info->video_mem, 5120u);
    EXPECT_EQ(info->vfmt->BitsPerPixel, 16);
    EXPECT_EQ(info->vfmt->Rmask, 0xF800u);
    EXPECT_EQ(info->vfmt->Gmask, 0x07E0u);
    EXPECT_EQ(info->vfmt->Bmask, 0x001Fu);
    SDL_PrivateVideoData *hw = gp2x_hw();
    EXPECT_EQ(hw->phys_width, 720);
    EXPECT_EQ(hw->phys_height, 480);
    EXPECT_EQ(hw->interlaced, 1);
    // Init turns on the display clock and display-enable bits whatever they were before.
    // RestoreTest checks that SDL_Quit puts back the old values.
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE) & CLOCK_ENABLE_DISPLAY, CLOCK_ENABLE_DISPLAY);
    EXPECT_EQ(mmsp2_io_peek(IO_DISPLAY_ENABLE) & DISPLAY_ENABLE_BIT, DISPLAY_ENABLE_BIT);
}

// ---- Size and depth of the mode set ------------------------------------------

struct SizeCase {
    const char *name;
    int w, h;
    int want_w, want_h;
};

class ModeSizeTest : public DriverTest, public testing::WithParamInterface<SizeCase> {};

// The expected values fit this rule: width clamped to 64..1024 and rounded up to a multiple of 8,
// height clamped to 64..768. For example, 100 becomes 104, 1020 becomes 1024 and 50 becomes 64.
// The pitch is always two bytes per pixel.
TEST_P(ModeSizeTest, ClampsTheVirtualScreen)
{
    const SizeCase &c = GetParam();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface *screen = driver_mode_set(c.w, c.h, 16, SDL_HWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(screen->w, c.want_w);
    EXPECT_EQ(screen->h, c.want_h);
    EXPECT_EQ(screen->pitch, c.want_w * 2);
    EXPECT_EQ(gp2x_hw()->width, c.want_w);
    EXPECT_EQ(gp2x_hw()->height, c.want_h);
}

const SizeCase SIZE_CASES[] = {
    {"Width1", 1, 240, 64, 240},         {"Width100", 100, 240, 104, 240},
    {"Width1020", 1020, 240, 1024, 240}, {"Width1500", 1500, 240, 1024, 240},
    {"Width3000", 3000, 240, 1024, 240}, {"Height50", 320, 50, 320, 64},
    {"Height300", 320, 300, 320, 300},   {"Height800", 320, 800, 320, 768},
    // Sizes at the ends of SDL's int: rounding the width up must not overflow.
    {"WidthIntMax", INT_MAX, 240, 1024, 240}, {"WidthIntMin", INT_MIN, 240, 64, 240},
    {"HeightIntMax", 320, INT_MAX, 320, 768}, {"HeightIntMin", 320, INT_MIN, 320, 64},
};
INSTANTIATE_TEST_SUITE_P(Sizes, ModeSizeTest, testing::ValuesIn(SIZE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct DepthCase {
    int bpp;
    int want_bpp;
    Uint32 want_flags;
    uint16_t rgb_control;
};

class ModeDepthTest : public DriverTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(ModeDepthTest, GivesEightOrSixteenBits)
{
    const DepthCase &c = GetParam();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL_ANYFORMAT and SDL_RESIZABLE are passed in, but the flags the tests expect contain
    // neither, so the driver drops them. Using SDL 1.2's flag values, 0x80000021 is HWSURFACE,
    // NOFRAME and FULLSCREEN, and the 8-bit case adds HWPALETTE.
    SDL_Surface *screen = driver_mode_set(320, 240, c.bpp, SDL_HWSURFACE | SDL_ANYFORMAT | SDL_RESIZABLE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(screen->format->BitsPerPixel, c.want_bpp);
    EXPECT_EQ(screen->flags, c.want_flags);
    EXPECT_EQ(mmsp2_io_peek(IO_RGB_CONTROL), c.rgb_control);
    EXPECT_EQ(screen->format->palette != nullptr, c.want_bpp == 8);
}

// Any depth other than 8 gives 16 bits. Only 8 bits gets a palette and its own RGB control value.
const DepthCase DEPTH_CASES[] = {
    {8, 8, 0xA0000021, 0x2AB},  {15, 16, 0x80000021, 0x4AB}, {16, 16, 0x80000021, 0x4AB},
    {24, 16, 0x80000021, 0x4AB}, {32, 16, 0x80000021, 0x4AB},
};
INSTANTIATE_TEST_SUITE_P(Depths, ModeDepthTest, testing::ValuesIn(DEPTH_CASES),
                         [](const auto &info) { return "Bpp" + std::to_string(info.param.bpp); });

// Through SDL_SetVideoMode the 8-bit screen keeps SDL_HWPALETTE, so SDL_SetColors can reach the
// hardware palette.
TEST_F(VideoTest, EightBitScreenThroughSdlHasAHardwarePalette)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 8, SDL_HWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(screen->format->BitsPerPixel, 8);
    EXPECT_EQ(screen->flags & SDL_HWPALETTE, SDL_HWPALETTE);
    EXPECT_EQ(mmsp2_io_peek(IO_RGB_CONTROL), 0x2AB);
}

// ---- Page layout, buckets and registers of a mode set --------------------------

struct Bucket {
    // Offset and size in bytes, counted from the start of video memory.
    long base, size;
};

struct LayoutCase {
    const char *name;
    int phys_w, phys_h, interlaced;
    int w, h;
    Uint32 flags;
    int pitch;
    // page1 is -1 where the mode is single-buffered and there is no second page to check.
    long pixels, page1, free_start, mem_left;
    Bucket screen, rest;
    int hscale, vscale, line_stride;
    std::vector<IoWrite> writes; // the mode set's register writes, in order
};

class ModeLayoutTest : public DriverTest, public testing::WithParamInterface<LayoutCase> {};

// Each case sets the model's display, sets a 16-bit mode and then checks the pages, the two
// buckets (the screen and one free remainder) and the prefix of the register writes.
TEST_P(ModeLayoutTest, LaysOutPagesBucketsAndRegisters)
{
    const LayoutCase &c = GetParam();
    ASSERT_EQ(mmsp2_set_display(c.phys_w, c.phys_h, c.interlaced, 60), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    mmsp2_trace_clear();
    SDL_Surface *screen = SDL_SetVideoMode(c.w, c.h, 16, c.flags);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    SDL_PrivateVideoData *hw = gp2x_hw();

    EXPECT_EQ(screen->pitch, c.pitch);
    EXPECT_EQ(hw->pitch, c.pitch);
    EXPECT_EQ(hw->line_stride, c.line_stride);
    EXPECT_EQ(hw->hscale, c.hscale);
    EXPECT_EQ(hw->vscale, c.vscale);
    EXPECT_EQ(hw->window_offset, 0);
    EXPECT_EQ(hw->current_page, 0);
    // Page 0, the one shown first, always starts at the base of video memory.
    EXPECT_EQ(hw->page[0], hw->vmem);
    if (c.page1 >= 0) {
        EXPECT_EQ(at(hw->page[1]), c.page1);
    }
    // When double-buffered, SDL draws into page 1 (offset 153600 for 320x240) while page 0 is on
    // display. When single-buffered, it draws straight into page 0.
    EXPECT_EQ(at(static_cast<Uint8 *>(screen->pixels)), c.pixels);
    EXPECT_EQ(at(hw->free_start), c.free_start);
    EXPECT_EQ(hw->mem_left, c.mem_left);

    const GP2X_VideoBucket &sb = hw->screen_bucket;
    EXPECT_EQ(screen->hwdata, &sb);
    EXPECT_EQ(sb.prev, nullptr);
    EXPECT_EQ(at(sb.base), c.screen.base);
    EXPECT_EQ(sb.size, static_cast<Uint32>(c.screen.size));
    EXPECT_EQ(sb.used, 1);
    EXPECT_EQ(sb.dirty, 0);
    ASSERT_NE(sb.next, nullptr);
    EXPECT_EQ(sb.next->prev, &sb);
    EXPECT_EQ(sb.next->next, nullptr);
    EXPECT_EQ(at(sb.next->base), c.rest.base);
    EXPECT_EQ(sb.next->size, static_cast<Uint32>(c.rest.size));
    EXPECT_EQ(sb.next->used, 0);
    EXPECT_EQ(sb.next->dirty, 0);

    std::vector<IoWrite> writes = gp2x_io_writes();
    ASSERT_GE(writes.size(), c.writes.size());
    // Only the leading writes are compared, so the mode set may do further writes after the listed
    // ones.
    EXPECT_EQ(std::vector<IoWrite>(writes.begin(), writes.begin() + c.writes.size()), c.writes);
    if (!c.interlaced) {
        // A progressive display must never have its second-field start registers written.
        for (const IoWrite &w : writes)
            EXPECT_TRUE(w.offset != IO_START_B_LOW && w.offset != IO_START_B_HIGH) << std::hex << w.offset;
    }
}

// The expected order: horizontal scale, vertical scale split into its low and high 16 bits, line
// stride, the four RGB control writes, then the start-address writes passed in.
std::vector<IoWrite> mode_writes(int hscale, int vscale, int stride, std::vector<IoWrite> starts)
{
    std::vector<IoWrite> writes = {
        {IO_SCALE_H, uint16_t(hscale)},
        {IO_SCALE_V_LOW, uint16_t(vscale & 0xFFFF)},
        {IO_SCALE_V_HIGH, uint16_t(vscale >> 16)},
        {IO_LINE_STRIDE, uint16_t(stride)},
        {IO_RGB_CONTROL, 0x4AB},
        {IO_RGB_CONTROL_2, 0},
        {IO_RGB_CONTROL_3, 0xFF},
        {IO_RGB_CONTROL_4, 0xFF},
    };
    writes.insert(writes.end(), starts.begin(), starts.end());
    return writes;
}

// Page 0's start address, low half first, then high half.
const std::vector<IoWrite> PAGE0_A = {{IO_START_A_LOW, 0x1000}, {IO_START_A_HIGH, 0x0310}};

// Every case fits hscale = 1024 * w / phys_w and vscale = pitch * h / phys_h, truncated. For
// 1024x768 on the 320x240 LCD: hscale = 3276, vscale = 2048 * 768 / 240 = 6553. Its two pages of
// 1572864 bytes leave 5242880 - 3145728 = 2097152. When interlaced, the stride doubles to 1280,
// and field B starts 0x280 (640, one pitch) after field A.
const LayoutCase LAYOUT_CASES[] = {
    {"Lcd320x240Double", 320, 240, 0, 320, 240, SDL_HWSURFACE | SDL_DOUBLEBUF,
     640, 153600, 153600, 307200, VIDEO_MEMORY - 307200,
     {153600, 153600}, {307200, VIDEO_MEMORY - 307200},
     0x400, 640, 640, mode_writes(0x400, 640, 640, PAGE0_A)},
    {"Lcd320x240Single", 320, 240, 0, 320, 240, SDL_HWSURFACE,
     640, 0, -1, 153600, VIDEO_MEMORY - 153600,
     {0, 153600}, {153600, VIDEO_MEMORY - 153600},
     0x400, 640, 640, mode_writes(0x400, 640, 640, PAGE0_A)},
    {"Tv720x480Interlaced320x240Double", 720, 480, 1, 320, 240, SDL_HWSURFACE | SDL_DOUBLEBUF,
     640, 153600, 153600, 307200, VIDEO_MEMORY - 307200,
     {153600, 153600}, {307200, VIDEO_MEMORY - 307200},
     455, 320, 1280,
     mode_writes(455, 320, 1280, {{IO_START_A_LOW, 0x1000}, {IO_START_A_HIGH, 0x0310},
                                  {IO_START_B_LOW, 0x1280}, {IO_START_B_HIGH, 0x0310}})},
    {"Lcd1024x768Double", 320, 240, 0, 1024, 768, SDL_HWSURFACE | SDL_DOUBLEBUF,
     2048, 1572864, 1572864, 3145728, 2097152,
     {1572864, 1572864}, {3145728, 2097152},
     3276, 6553, 2048, mode_writes(3276, 6553, 2048, PAGE0_A)},
};
INSTANTIATE_TEST_SUITE_P(Layouts, ModeLayoutTest, testing::ValuesIn(LAYOUT_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A hardware surface is created and freed under the first mode. The 640x480 single-buffered mode
// must then start again from one screen bucket of 640*480*2 = 614400 bytes plus one free bucket,
// with nothing left over from before.
TEST_F(VideoTest, NextModeSetReplacesTheBucketList)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    SDL_Surface *surface = SDL_CreateRGBSurface(SDL_HWSURFACE, 64, 64, 16, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    SDL_FreeSurface(surface);
    SDL_Surface *screen = SDL_SetVideoMode(640, 480, 16, SDL_HWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    SDL_PrivateVideoData *hw = gp2x_hw();
    EXPECT_EQ(screen->pixels, hw->vmem);
    EXPECT_EQ(hw->mem_left, VIDEO_MEMORY - 614400);
    ASSERT_NE(hw->screen_bucket.next, nullptr);
    EXPECT_EQ(hw->screen_bucket.next->next, nullptr);
    EXPECT_EQ(hw->screen_bucket.size, 614400u);
}

// ---- Mode list -------------------------------------------------------------------

TEST_F(VideoTest, ListModesByDepthAndFlags)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_PixelFormat format = {};
    format.BitsPerPixel = 32;
    EXPECT_EQ(SDL_ListModes(&format, SDL_HWSURFACE | SDL_FULLSCREEN), nullptr);
    format.BitsPerPixel = 16;
    EXPECT_EQ(SDL_ListModes(&format, SDL_HWSURFACE), reinterpret_cast<SDL_Rect **>(-1));

    SDL_Rect **modes = SDL_ListModes(&format, SDL_HWSURFACE | SDL_FULLSCREEN);
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(modes, reinterpret_cast<SDL_Rect **>(-1));
    const int want[][2] = {{1024, 768}, {800, 600}, {720, 576}, {720, 480},
                           {640, 480},  {640, 400}, {320, 240}, {320, 200}};
    int n = 0;
    for (; modes[n]; n++) {
        // Stops before indexing past the eight expected sizes if the list is longer.
        ASSERT_LT(n, 8);
        EXPECT_EQ(modes[n]->x, 0);
        EXPECT_EQ(modes[n]->y, 0);
        EXPECT_EQ(modes[n]->w, want[n][0]);
        EXPECT_EQ(modes[n]->h, want[n][1]);
    }
    EXPECT_EQ(n, 8);
}

struct ClosestCase {
    const char *name;
    int w, h;
    int want_w, want_h;
};

class ClosestModeTest : public DriverTest, public testing::WithParamInterface<ClosestCase> {};

// The requests round up to the smallest listed size that holds them: 400x300 gets 640x400, and
// 100x100 gets 320x200. The offset for 400x300 is 50 rows * 1280 + 120 pixels * 2 = 64240 bytes.
TEST_P(ClosestModeTest, FullscreenRequestGetsTheClosestListedSize)
{
    const ClosestCase &c = GetParam();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface *screen = SDL_SetVideoMode(c.w, c.h, 16, SDL_HWSURFACE | SDL_FULLSCREEN);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(gp2x_hw()->width, c.want_w);
    EXPECT_EQ(gp2x_hw()->height, c.want_h);
    // SDL shows the requested size centred on the mode it chose.
    EXPECT_EQ(screen->w, c.w);
    EXPECT_EQ(screen->offset, ((c.want_h - c.h) / 2) * c.want_w * 2 + (c.want_w - c.w) / 2 * 2);
}

const ClosestCase CLOSEST_CASES[] = {
    {"Request400x300", 400, 300, 640, 400},
    {"Request100x100", 100, 100, 320, 200},
};
INSTANTIATE_TEST_SUITE_P(Closest, ClosestModeTest, testing::ValuesIn(CLOSEST_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Shut-down restores what initialisation found ---------------------------------

struct RestoreCase {
    const char *name;
    uint16_t clock_enable, display_enable;
};

class RestoreTest : public DriverTest, public testing::WithParamInterface<RestoreCase> {};

// Each case presets all twelve saved registers and both enable registers. The mode set must add
// the display bits to the preset values. SDL_Quit must then put back exactly the preset values and
// unmap everything.
TEST_P(RestoreTest, QuitRestoresDisplayRegistersAndEnableBits)
{
    const RestoreCase &c = GetParam();
    preset_registers(c.clock_enable, c.display_enable);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE), c.clock_enable | CLOCK_ENABLE_DISPLAY);
    EXPECT_EQ(mmsp2_io_peek(IO_DISPLAY_ENABLE), c.display_enable | DISPLAY_ENABLE_BIT);
    EXPECT_EQ(mmsp2_io_peek(IO_SCALE_H), 0x400);
    SDL_Quit();
    expect_registers_preset(c.clock_enable, c.display_enable);
    expect_unmapped();
}

// The four cases preset different clock and display enable values, so the restore is checked with
// the driver's bits already on and already off.
const RestoreCase RESTORE_CASES[] = {
    {"BothSet", 0xAFFF, 0x0104},
    {"BothClear", 0xABFF, 0x0100},
    {"ClockSetDisplayClear", 0x0401, 0x0000},
    {"ClockClearDisplaySet", 0x0001, 0x0004},
};
INSTANTIATE_TEST_SUITE_P(EnableBits, RestoreTest, testing::ValuesIn(RESTORE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Failures --------------------------------------------------------------------

struct InitFailure {
    const char *name;
    const char *model_fault; // for mmsp2_fail_next, or null for the mutex
    const char *message;
};

class InitFailureTest : public DriverTest, public testing::WithParamInterface<InitFailure> {};

// Each case makes init fail at one step. The error text must be exact, no device may remain, and
// no register may be written, saved or otherwise.
TEST_P(InitFailureTest, ReportsAndLeavesTheDisplayAlone)
{
    const InitFailure &c = GetParam();
    preset_registers(0xABFF, 0x0100);
    if (c.model_fault)
        mmsp2_fail_next(c.model_fault);
    else
        gp2x_fail_mutexes(1);
    EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), -1);
    EXPECT_STREQ(SDL_GetError(), c.message);
    EXPECT_EQ(gp2x_device(), nullptr);
    EXPECT_TRUE(gp2x_io_writes().empty());
    expect_registers_preset(0xABFF, 0x0100);
    expect_unmapped();
}

// Each fault string names the model call and its argument. The message for /dev/mem keeps its
// trailing newline, because the comparison is exact.
const InitFailure INIT_FAILURES[] = {
    {"Mutex", nullptr, "Unable to create lock mutex"},
    {"OpenDevMem", "open:/dev/mem", "Unable to open /dev/mem\n"},
    {"MapVideoMemory", "mmap:0x03101000", "Unable to get video memory"},
    {"MapRegisters", "mmap:0xC0000000", "Unable to get hardware registers"},
    {"MapBlitter", "mmap:0xE0020000", "Unable to get blitter registers"},
};
INSTANTIATE_TEST_SUITE_P(Steps, InitFailureTest, testing::ValuesIn(INIT_FAILURES),
                         [](const auto &info) { return std::string(info.param.name); });

struct RecordFailure {
    const char *name;
    int skip; // record allocations that succeed first: device, private record, rectangles
    const char *message;
};

class RecordFailureTest : public DriverTest, public testing::WithParamInterface<RecordFailure> {};

TEST_P(RecordFailureTest, InitFailsAndUndoesEverything)
{
    const RecordFailure &c = GetParam();
    preset_registers(0xABFF, 0x0100);
    gp2x_fail_records(1, c.skip);
    EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), -1);
    EXPECT_STREQ(SDL_GetError(), c.message);
    EXPECT_EQ(gp2x_device(), nullptr);
    expect_registers_preset(0xABFF, 0x0100);
    expect_unmapped();
}

// Skips 2 through 9 cover eight allocations, one per size in the mode list, so the first and last
// mode-rectangle failures are both tried.
const RecordFailure RECORD_FAILURES[] = {
    {"DeviceRecord", 0, "No available video device"},
    {"PrivateRecord", 1, "No available video device"},
    {"FirstModeRectangle", 2, "Out of memory"},
    {"LastModeRectangle", 9, "Out of memory"},
};
INSTANTIATE_TEST_SUITE_P(Allocations, RecordFailureTest, testing::ValuesIn(RECORD_FAILURES),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard input closed for the test, so that the next descriptor opened is 0.
class StdinClosedTest : public DriverTest {
protected:
    // The model's own first open happens here, before descriptor 0 is freed. That way the driver's
    // open of /dev/mem is the one that receives 0.
    void SetUp() override
    {
        DriverTest::SetUp();
        // The model opens its own files at its first open: before the gap.
        close(console_open("/dev/mem", O_RDWR));
        saved_stdin = dup(0);
        close(0);
    }
    // The fixture's teardown runs before stdin is put back, so any descriptor the driver left open
    // at 0 cannot be overwritten first.
    void TearDown() override
    {
        DriverTest::TearDown();
        dup2(saved_stdin, 0);
        close(saved_stdin);
    }
    int saved_stdin = -1;
};

// A memfd of 0 must count as an open descriptor and be closed at release, not skipped as if it
// were unset.
TEST_F(StdinClosedTest, DevMemOpenedAsDescriptorZeroIsClosedAtRelease)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(gp2x_hw()->memfd, 0);
    SDL_Quit();
    EXPECT_EQ(fcntl(0, F_GETFD), -1) << "descriptor 0 was left open";
}

// Descriptor 0 here belongs to the test. Init fails at mutex creation, and its release must not
// close a descriptor it never opened.
TEST_F(StdinClosedTest, AFailedInitClosesNoDescriptorItDidNotOpen)
{
    int other = open("/dev/null", O_RDONLY); // the program's own descriptor 0
    ASSERT_EQ(other, 0);
    gp2x_fail_mutexes(1);
    EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), -1);
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "the release closed descriptor 0";
    close(other);
}

// The next record allocation fails, so the mode set must fail with "Out of memory". No register
// write may happen, the width must stay 0 and no bucket list may be built. A second attempt must
// then succeed normally.
TEST_F(VideoTest, ModeSetWithoutFreeBucketFailsBeforeAnyRegisterWrite)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    mmsp2_trace_clear();
    gp2x_fail_records(1);
    EXPECT_EQ(SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    EXPECT_STREQ(SDL_GetError(), "Out of memory");
    EXPECT_TRUE(gp2x_io_writes().empty());
    EXPECT_EQ(gp2x_hw()->width, 0);
    EXPECT_EQ(gp2x_hw()->screen_bucket.next, nullptr);

    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(screen->hwdata, &gp2x_hw()->screen_bucket);
}

TEST_F(VideoTest, UpdateRectsAndPumpEventsTouchNoRegister)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    mmsp2_trace_clear();
    // A rectangle of all zeros means the whole screen to SDL. Neither this update, the event pump
    // nor the keymap setup may leave anything in the model's trace.
    SDL_UpdateRect(screen, 0, 0, 0, 0);
    SDL_PumpEvents();
    gp2x_device()->InitOSKeymap(gp2x_device());
    EXPECT_EQ(mmsp2_trace_length(), 0u);
}
