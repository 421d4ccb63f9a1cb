// flip_test.cpp - the page flip, the palette load and the driver's extra
// functions (display window, display size, expand colours), by the registers
// that the model saw.
#include "driver_fixture.h"

#include "../platform/trace.h"
#include "mmsp2_blitter_regs.h"

#include <time.h>

#include <string>
#include <vector>

namespace {

using namespace mmsp2;

// A hardware screen with two pages.
constexpr Uint32 DOUBLE = SDL_HWSURFACE | SDL_DOUBLEBUF;
// One 320x240 page at 2 bytes a pixel is 153600 bytes. The second page starts that far past the
// first.
constexpr Uint32 PAGE_BYTES = 320 * 240 * 2;

class FlipTest : public DriverTest {
protected:
    SDL_Surface *screen = nullptr;

    // SDL's video on the model's display, with a 320x240 screen of `bpp`.
    void open(Uint32 flags, int bpp = 16)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 240, bpp, flags);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        // The trace is cleared after the mode is set, so each test sees only the accesses its own
        // calls make.
        mmsp2_trace_clear();
    }

    // The address of page `n` in the driver's record. After open, page 0 is shown and
    // `screen->pixels` is page 1.
    Uint8 *page(int n) { return gp2x_hw()->page[n]; }
};

// The writes that program the start address `start` and the scale factors.
std::vector<IoWrite> programming(Uint32 start, bool interlaced, int pitch, int hscale, int vscale)
{
    // The expected register writes, in order. When interlaced, start B gets `start` and start A
    // gets one line later: with pitch 640, B gets S and A gets S+640. The 32-bit start and
    // vertical scale are each split into low and high 16-bit halves.
    std::vector<IoWrite> writes;
    if (interlaced) {
        writes.push_back({IO_START_B_LOW, Uint16(start)});
        writes.push_back({IO_START_B_HIGH, Uint16(start >> 16)});
        start += Uint32(pitch);
    }
    writes.push_back({IO_START_A_LOW, Uint16(start)});
    writes.push_back({IO_START_A_HIGH, Uint16(start >> 16)});
    writes.push_back({IO_SCALE_H, Uint16(hscale)});
    writes.push_back({IO_SCALE_V_LOW, Uint16(vscale)});
    writes.push_back({IO_SCALE_V_HIGH, Uint16(vscale >> 16)});
    return writes;
}

// Blitter register writes in the trace.
std::vector<uint32_t> blitter_writes()
{
    // Keeps only the register offsets of blitter writes, in trace order.
    std::vector<uint32_t> offsets;
    mmsp2_access a;
    for (size_t i = 0; mmsp2_trace_entry(i, &a) == 0; ++i)
        if (a.window == BLITTER_BASE && a.write)
            offsets.push_back(a.offset);
    return offsets;
}

// ---- Page flip ---------------------------------------------------------------------

TEST_F(FlipTest, FlipsShowTheDrawnPageAndHandBackTheOther)
{
    open(DOUBLE);
    ASSERT_EQ(gp2x_hw()->current_page, 0);
    ASSERT_EQ(screen->pixels, page(1));

    // The first flip shows page 1, so its start address is the base plus one page. 1024 and 640
    // are the factors for the whole 320x240 screen on the LCD.
    ASSERT_EQ(SDL_Flip(screen), 0);
    EXPECT_EQ(gp2x_hw()->current_page, 1);
    EXPECT_EQ(screen->pixels, page(0));
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE + PAGE_BYTES, false, 640, 1024, 640));

    mmsp2_trace_clear();
    // The second flip shows page 0 again and hands page 1 back for drawing.
    ASSERT_EQ(SDL_Flip(screen), 0);
    EXPECT_EQ(gp2x_hw()->current_page, 0);
    EXPECT_EQ(screen->pixels, page(1));
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE, false, 640, 1024, 640));
}

// The model's physical display, plus the scale factors a full-screen flip is expected to write for
// it.
struct DisplayCase {
    const char *name;
    int width, height, interlaced;
    int hscale, vscale;
};

void PrintTo(const DisplayCase &c, std::ostream *out) { *out << c.name; }

class FlipOrderTest : public FlipTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(FlipOrderTest, WritesTheStartAddressThenTheScale)
{
    const DisplayCase &c = GetParam();
    // The model's display is set before SDL starts, so the driver sees that size when the mode is
    // set.
    ASSERT_EQ(mmsp2_set_display(c.width, c.height, c.interlaced, 60), 0);
    open(DOUBLE);
    ASSERT_EQ(SDL_Flip(screen), 0);
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE + PAGE_BYTES, c.interlaced, 640, c.hscale, c.vscale));
    // Interlaced displays add the two start-B writes: 7 writes instead of 5.
    EXPECT_EQ(gp2x_io_writes().size(), c.interlaced ? 7u : 5u);
}

const DisplayCase DISPLAYS[] = {
    {"Lcd", 320, 240, 0, 1024, 640},
    {"InterlacedNtsc", 720, 480, 1, 455, 320},
};
INSTANTIATE_TEST_SUITE_P(Displays, FlipOrderTest, testing::ValuesIn(DISPLAYS),
                         [](const testing::TestParamInfo<DisplayCase> &i) { return std::string(i.param.name); });

TEST_F(FlipTest, ACleanScreenLeavesTheBlitterAndOtherFlagsAlone)
{
    open(DOUBLE);
    // A second hardware surface. Its fill marks only its own dirty flag, not the screen's.
    SDL_Surface *other = SDL_CreateRGBSurface(SDL_HWSURFACE, 64, 64, 16, 0, 0, 0, 0);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->flags & SDL_HWSURFACE);
    ASSERT_EQ(SDL_FillRect(other, nullptr, 0x1234), 0);
    ASSERT_EQ(other->hwdata->dirty, 1);
    ASSERT_EQ(gp2x_hw()->screen_bucket.dirty, 0);
    mmsp2_trace_clear();

    ASSERT_EQ(SDL_Flip(screen), 0);
    // With the screen clean, the flip writes no blitter register and leaves the other surface's
    // flag set.
    EXPECT_TRUE(blitter_writes().empty());
    EXPECT_EQ(other->hwdata->dirty, 1);
    SDL_FreeSurface(other);
}

TEST_F(FlipTest, ADirtyScreenClearsEveryFlagWaitsAndFlushes)
{
    open(DOUBLE);
    SDL_Surface *other = SDL_CreateRGBSurface(SDL_HWSURFACE, 64, 64, 16, 0, 0, 0, 0);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(SDL_FillRect(other, nullptr, 0x1234), 0);
    SDL_Rect r = {10, 10, 100, 100};
    // Filling the screen marks the screen dirty, so the flip must wait for and flush the blitter.
    ASSERT_EQ(SDL_FillRect(screen, &r, 0xF800), 0);
    ASSERT_EQ(gp2x_hw()->screen_bucket.dirty, 1);
    mmsp2_trace_clear();

    ASSERT_EQ(SDL_Flip(screen), 0);
    EXPECT_EQ(gp2x_hw()->screen_bucket.dirty, 0);
    EXPECT_EQ(other->hwdata->dirty, 0);
    // Bit 0 of the blitter's status reads clear once the flip returns.
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS) & 1, 0u);
    // The flush (its destination control 0x60 and its start) comes before the
    // start address is programmed, and the fill's pixels are in the page shown.
    std::vector<uint32_t> writes = blitter_writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), BLIT_DST_CONTROL);
    EXPECT_EQ(writes.back(), BLIT_STATUS);
    mmsp2_access a;
    // `first_display` starts at SIZE_MAX, so a flip with no I/O write still passes the ordering
    // check below.
    size_t last_blitter = 0, first_display = SIZE_MAX;
    for (size_t i = 0; mmsp2_trace_entry(i, &a) == 0; ++i) {
        if (a.window == BLITTER_BASE && a.write)
            last_blitter = i;
        if (a.window == IO_BASE && a.write && first_display == SIZE_MAX)
            first_display = i;
    }
    EXPECT_LT(last_blitter, first_display);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    Uint16 pixel = 0;
    // Offset 20*640+40 = 12840 in page 1 is pixel (20,20), inside the fill at (10,10) of size
    // 100x100.
    ASSERT_EQ(mmsp2_memory_read(VIDEO_MEMORY_BASE + PAGE_BYTES + 20 * 640 + 40, &pixel, 2), 0);
    EXPECT_EQ(pixel, 0xF800);
    SDL_FreeSurface(other);
}

TEST_F(FlipTest, ASingleBufferedScreenStaysOnPageZeroWithTheWindowOffset)
{
    open(SDL_HWSURFACE);
    SDL_Rect window = {100, 50, 160, 120};
    GP2X_SetDisplayWindow(&window);
    mmsp2_trace_clear();
    // The driver's flip is called directly. Single-buffered, it keeps page 0, and the window
    // {100,50,160,120} adds 50*640 + 100*2 = 32200 bytes to the start.
    ASSERT_EQ(GP2X_FlipHWSurface(gp2x_device(), screen), 0);
    EXPECT_EQ(gp2x_hw()->current_page, 0);
    EXPECT_EQ(screen->pixels, page(0));
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE + 32200, false, 640, 512, 320));
}

// A read of the display status register, the one the flip polls for the sync.
bool sync_read(const Access &a)
{
    return a.window == IO_BASE && !a.write && a.offset == IO_DISPLAY_STATUS;
}

bool sync_high(const Access &a)
{
    return (a.value & DISPLAY_STATUS_VSYNC) != 0;
}

TEST_F(FlipTest, WaitsForTheSyncToFallThenProgramsThenWaitsForItsRise)
{
    open(DOUBLE);
    // The first flip ends just after a rise, so the measured flip starts with the sync high and
    // must first see it fall.
    ASSERT_EQ(SDL_Flip(screen), 0); // returns just after a rise: the next flip first sees it high
    mmsp2_trace_clear();
    ASSERT_EQ(SDL_Flip(screen), 0);
    std::vector<Access> all = trace();
    std::vector<Access> before, after, programming;
    // I/O writes form the programming. Status reads are split into those before the first write
    // and those after it, and any other access fails the case.
    for (const Access &a : all) {
        if (a.window == IO_BASE && a.write)
            programming.push_back(a);
        else if (sync_read(a))
            (programming.empty() ? before : after).push_back(a);
        else
            ADD_FAILURE() << "unexpected access " << a;
    }
    ASSERT_EQ(programming.size(), 5u);
    EXPECT_EQ(programming.front().offset, IO_START_A_LOW);
    EXPECT_EQ(programming.back().offset, IO_SCALE_V_HIGH);
    // No read comes between the writes: every read is before or after them.
    size_t first_write = 0;
    // The 5 programming writes must be consecutive in the full trace.
    while (!all[first_write].write)
        ++first_write;
    for (size_t i = first_write; i < first_write + programming.size(); ++i)
        EXPECT_TRUE(all[i].write) << "access " << i << " " << all[i];
    // Before: high reads until the first low one, which ends the wait.
    ASSERT_FALSE(before.empty());
    for (size_t i = 0; i + 1 < before.size(); ++i)
        EXPECT_TRUE(sync_high(before[i])) << "read " << i << " before the writes";
    EXPECT_FALSE(sync_high(before.back()));
    // After: low reads until the first high one, the flip's last access.
    ASSERT_FALSE(after.empty());
    for (size_t i = 0; i + 1 < after.size(); ++i)
        EXPECT_FALSE(sync_high(after[i])) << "read " << i << " after the writes";
    EXPECT_TRUE(sync_high(after.back()));
    // The flip's last access is the read that saw the sync rise.
    EXPECT_TRUE(sync_read(all.back()));
}

double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // A monotonic time in seconds, unaffected by changes to the wall clock.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST_F(FlipTest, SixtyFlipsAtSixtyHertzTakeAboutASecond)
{
    open(DOUBLE);
    double start = seconds_now();
    // Each flip waits for one rise of the 60 Hz sync, so 60 flips take about 60 periods.
    for (int i = 0; i < 60; ++i)
        SDL_Flip(screen);
    double took = seconds_now() - start;
    // One period a flip: 1 s. Two periods a flip would take 2 s; the margin
    // above 1 s is for a loaded host, not for a slower flip.
    EXPECT_GT(took, 0.9);
    EXPECT_LT(took, 1.7);
}

// ---- Palette ----------------------------------------------------------------------------

TEST_F(FlipTest, APaletteEntryReachesTheDataRegisterGreenBlueThenRed)
{
    open(SDL_HWSURFACE, 8);
    SDL_Color colour = {0x12, 0x34, 0x56, 0};
    EXPECT_EQ(SDL_SetColors(screen, &colour, 7, 1), 1);
    // The entry's colour (0x12,0x34,0x56) goes out as two data writes: green in the high byte and
    // blue in the low byte (0x3456), then red alone (0x12).
    std::vector<IoWrite> expected = {{IO_PALETTE_INDEX, 7}, {IO_PALETTE_DATA, 0x3456}, {IO_PALETTE_DATA, 0x12}};
    EXPECT_EQ(gp2x_io_writes(), expected);
}

TEST_F(FlipTest, NoColoursWritesOnlyTheIndex)
{
    open(SDL_HWSURFACE, 8);
    // First colour 3 with a count of 0 and no colours: the call still returns 1 and writes only
    // the index.
    EXPECT_EQ(GP2X_SetColors(gp2x_device(), 3, 0, nullptr), 1);
    std::vector<IoWrite> expected = {{IO_PALETTE_INDEX, 3}};
    EXPECT_EQ(gp2x_io_writes(), expected);
}

// ---- Display window ------------------------------------------------------------------------

struct WindowCase {
    const char *name;
    SDL_Rect in, out;
};

void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

class WindowClampTest : public FlipTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowClampTest, TheClampedWindowIsWrittenBack)
{
    open(DOUBLE);
    SDL_Rect r = GetParam().in;
    // The window is clamped in place, and the caller's rectangle is overwritten with the result.
    GP2X_SetDisplayWindow(&r);
    const SDL_Rect &e = GetParam().out;
    EXPECT_EQ(r.x, e.x);
    EXPECT_EQ(r.y, e.y);
    EXPECT_EQ(r.w, e.w);
    EXPECT_EQ(r.h, e.h);
}

// Negative x or y becomes 0. x past 312 becomes 312 with width 8, and the width is trimmed to
// 320-x (TooWide: x 300, w 100 gives w 20). The same holds vertically with 232 and 240.
const WindowCase CLAMPS[] = {
    {"LeftOfTheScreen", {-5, 0, 100, 100}, {0, 0, 100, 100}},
    {"PastTheRightEdge", {400, 0, 10, 100}, {312, 0, 8, 100}},
    {"TooWide", {300, 0, 100, 100}, {300, 0, 20, 100}},
    {"AboveTheScreen", {0, -5, 100, 100}, {0, 0, 100, 100}},
    {"PastTheBottom", {0, 400, 100, 10}, {0, 232, 100, 8}},
    {"TooHigh", {0, 200, 100, 100}, {0, 200, 100, 40}},
    // The edges stay 8 pixels inside, from just past that limit to the edge.
    {"AtTheRightLimit", {312, 0, 8, 100}, {312, 0, 8, 100}},
    {"JustPastTheRightLimit", {313, 0, 10, 100}, {312, 0, 8, 100}},
    {"AtTheRightEdge", {320, 0, 10, 100}, {312, 0, 8, 100}},
    {"AtTheBottomLimit", {0, 232, 100, 8}, {0, 232, 100, 8}},
    {"JustPastTheBottomLimit", {0, 233, 100, 10}, {0, 232, 100, 8}},
    {"AtTheBottomEdge", {0, 240, 100, 10}, {0, 232, 100, 8}},
};
INSTANTIATE_TEST_SUITE_P(Clamps, WindowClampTest, testing::ValuesIn(CLAMPS),
                         [](const testing::TestParamInfo<WindowCase> &i) { return std::string(i.param.name); });

struct ScaleCase {
    const char *name;
    SDL_Rect window;
    int hscale, vscale, offset;
};

void PrintTo(const ScaleCase &c, std::ostream *out) { *out << c.name; }

class WindowScaleTest : public FlipTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(WindowScaleTest, FactorsAndOffsetReachTheNextFlip)
{
    const ScaleCase &c = GetParam();
    open(DOUBLE);
    SDL_Rect r = c.window;
    GP2X_SetDisplayWindow(&r);
    EXPECT_EQ(gp2x_hw()->hscale, c.hscale);
    EXPECT_EQ(gp2x_hw()->vscale, c.vscale);
    EXPECT_EQ(gp2x_hw()->window_offset, c.offset);
    // Double-buffered, setting the window only updates the record; the registers wait for the
    // flip.
    EXPECT_TRUE(gp2x_io_writes().empty()); // double-buffered: not yet
    ASSERT_EQ(SDL_Flip(screen), 0);
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE + PAGE_BYTES + Uint32(c.offset), false, 640,
                                            c.hscale, c.vscale));
}

// The offset is y*640 plus x rounded down to an even pixel times 2. Quarter: 50*640+200 = 32200.
// OddPixel: x 3 rounds to 2, giving 4. FullWidthShorter: 20*640 = 12800.
const ScaleCase SCALES[] = {
    {"WholeScreen", {0, 0, 320, 240}, 1024, 640, 0},
    {"FullWidthShorter", {0, 20, 320, 200}, 1025, 533, 12800},
    {"Quarter", {100, 50, 160, 120}, 512, 320, 32200},
    {"OddPixelOffsetRoundsDown", {3, 0, 160, 240}, 512, 640, 4},
};
INSTANTIATE_TEST_SUITE_P(Scales, WindowScaleTest, testing::ValuesIn(SCALES),
                         [](const testing::TestParamInfo<ScaleCase> &i) { return std::string(i.param.name); });

TEST_F(FlipTest, ASingleBufferedScreenGetsTheWindowAtOnce)
{
    open(SDL_HWSURFACE);
    SDL_Rect r = {0, 20, 320, 200};
    GP2X_SetDisplayWindow(&r);
    // Single-buffered, the window is written to page 0 at once, without a flip.
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE + 12800, false, 640, 1025, 533));
}

TEST_F(FlipTest, AnInterlacedWindowProgramsBothPairs)
{
    ASSERT_EQ(mmsp2_set_display(720, 480, 1, 60), 0);
    open(SDL_HWSURFACE);
    SDL_Rect r = {0, 0, 320, 240};
    GP2X_SetDisplayWindow(&r);
    // Interlaced, both start pairs are programmed: B at the base, A one 640-byte line later, with
    // factors 455 and 320.
    EXPECT_EQ(gp2x_io_writes(), programming(VIDEO_MEMORY_BASE, true, 640, 455, 320));
}

// A NULL window or one without pixels changes neither the caller's rectangle
// nor the display, and says why.
TEST_F(FlipTest, ANullOrEmptyWindowIsRefused)
{
    const struct {
        SDL_Rect window;
        bool null;
        const char *error;
    } cases[] = {
        {{0, 0, 0, 0}, true, "GP2X_SetDisplayWindow: passed a NULL rectangle"},
        {{10, 10, 0, 100}, false, "GP2X_SetDisplayWindow: the window has no width or height"},
        {{10, 10, 100, 0}, false, "GP2X_SetDisplayWindow: the window has no width or height"},
        {{-5, 400, 0, 0}, false, "GP2X_SetDisplayWindow: the window has no width or height"},
    };
    open(SDL_HWSURFACE);
    // The factors from setting the mode, which the refused windows must leave unchanged.
    const int hscale = gp2x_hw()->hscale, vscale = gp2x_hw()->vscale;
    for (const auto &c : cases) {
        SDL_Rect r = c.window;
        SDL_ClearError();
        // A NULL pointer and zero-sized rectangles each set their own error. The last case, with
        // zero size and an off-screen position, checks that emptiness is reported before any
        // clamping.
        GP2X_SetDisplayWindow(c.null ? nullptr : &r);
        EXPECT_STREQ(SDL_GetError(), c.error);
        EXPECT_EQ(r.x, c.window.x);
        EXPECT_EQ(r.y, c.window.y);
        EXPECT_EQ(r.w, c.window.w);
        EXPECT_EQ(r.h, c.window.h);
    }
    EXPECT_TRUE(gp2x_io_writes().empty());
    EXPECT_EQ(gp2x_hw()->hscale, hscale);
    EXPECT_EQ(gp2x_hw()->vscale, vscale);
    // No window was accepted, so the offset stays 0.
    EXPECT_EQ(gp2x_hw()->window_offset, 0);
}

TEST_F(FlipTest, TheWindowBeforeAModeChangesNothing)
{
    // Video is started but no mode is set. The record exists, and its scale factors are still 0.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    mmsp2_trace_clear();
    SDL_Rect r = {-5, 400, 1000, 1000};
    GP2X_SetDisplayWindow(&r);
    EXPECT_EQ(r.x, -5);
    EXPECT_EQ(r.y, 400);
    EXPECT_EQ(r.w, 1000);
    EXPECT_TRUE(gp2x_io_writes().empty());
    EXPECT_EQ(gp2x_hw()->hscale, 0);
}

// ---- Display size and expand colours ----------------------------------------------------------

TEST_F(FlipTest, DisplaySizeWithoutVideoIsMinusOne)
{
    // Without SDL_Init there is no driver record: -1, and the rectangle stays untouched.
    SDL_Rect r = {1, 2, 3, 4};
    EXPECT_EQ(GP2X_GetDisplaySize(&r), -1);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.w, 3);
    EXPECT_EQ(r.h, 4);
}

TEST_F(FlipTest, DisplaySizeOfANullRectangleIsMinusOne)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_ClearError();
    EXPECT_EQ(GP2X_GetDisplaySize(nullptr), -1);
    EXPECT_STREQ(SDL_GetError(), "GP2X_GetDisplaySize: passed a NULL rectangle");
}

class DisplaySizeTest : public FlipTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplaySizeTest, TellsThePhysicalSizeAndInterlace)
{
    const DisplayCase &c = GetParam();
    ASSERT_EQ(mmsp2_set_display(c.width, c.height, c.interlaced, 60), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Rect r = {7, 9, 0, 0};
    // Returns the interlace flag (0 or 1), fills in width and height, and leaves x and y as they
    // were.
    EXPECT_EQ(GP2X_GetDisplaySize(&r), c.interlaced);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 9);
    EXPECT_EQ(r.w, c.width);
    EXPECT_EQ(r.h, c.height);
}

// The same two displays as the flip-order cases.
INSTANTIATE_TEST_SUITE_P(Displays, DisplaySizeTest, testing::ValuesIn(DISPLAYS),
                         [](const testing::TestParamInfo<DisplayCase> &i) { return std::string(i.param.name); });

TEST_F(FlipTest, ExpandColoursReachTheBlitterCrossedAtTheNextBlit)
{
    open(DOUBLE);
    SDL_Surface *a = SDL_CreateRGBSurface(SDL_HWSURFACE, 32, 32, 16, 0, 0, 0, 0);
    SDL_Surface *b = SDL_CreateRGBSurface(SDL_HWSURFACE, 32, 32, 16, 0, 0, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Setting the colours writes nothing yet. At the next blit they reach the blitter crossed: the
    // first goes to COLOUR_B, the second to COLOUR_A.
    GP2X_SetExpandColours(0xAAAA, 0xBBBB);
    ASSERT_EQ(SDL_BlitSurface(a, nullptr, b, nullptr), 0);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_A), 0xBBBBu);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_B), 0xAAAAu);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

TEST_F(FlipTest, UnderTheDummyDriverTheExtraFunctionsChangeNothing)
{
    // Under the dummy driver each extra function must leave the rectangles, and the model's trace,
    // untouched.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE), nullptr);
    SDL_Rect size = {1, 2, 3, 4};
    EXPECT_EQ(GP2X_GetDisplaySize(&size), -1);
    EXPECT_EQ(size.w, 3);
    SDL_Rect window = {-5, -5, 1000, 1000};
    GP2X_SetDisplayWindow(&window);
    EXPECT_EQ(window.x, -5);
    EXPECT_EQ(window.w, 1000);
    GP2X_SetExpandColours(1, 2);
    EXPECT_EQ(mmsp2_trace_length(), 0u);
}

} // namespace
