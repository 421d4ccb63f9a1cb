// blit_test.cpp - the GP2X video driver's hardware fills and blits and its
// surface locking, through SDL's public API on the system's SDL, with the
// blitter's registers read back from the console model.
#include "driver_fixture.h"
#include "mmsp2_blitter_regs.h"

extern "C" {
#include "SDL_blit.h"
}

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace mmsp2;

namespace {

// One blitter register write, reduced to offset and value so a whole register program can be
// compared as a vector; window and access width are checked separately from the raw accesses.
struct BlitterWrite {
    uint32_t offset;
    uint32_t value;
    bool operator==(const BlitterWrite &o) const { return offset == o.offset && value == o.value; }
};

// Google Test finds this overload by argument-dependent lookup and uses it to print mismatching
// vector elements in hex, for example {0x14 = 0x7f0}.
void PrintTo(const BlitterWrite &w, std::ostream *os)
{
    *os << std::hex << "{0x" << w.offset << " = 0x" << w.value << "}";
}

// Walks the model's trace from index 0 until mmsp2_trace_entry reports no entry. It keeps the
// reads and writes whose window is BLITTER_BASE, oldest first. After settle() that means only the
// accesses since its clear.
std::vector<mmsp2_access> blitter_accesses()
{
    std::vector<mmsp2_access> found;
    mmsp2_access a;
    for (size_t i = 0; mmsp2_trace_entry(i, &a) == 0; ++i)
        if (a.window == BLITTER_BASE)
            found.push_back(a);
    return found;
}

// Only the writes, in order, so an expected program can ignore the status polls that come between
// them.
std::vector<BlitterWrite> blitter_writes()
{
    std::vector<BlitterWrite> writes;
    for (const mmsp2_access &a : blitter_accesses())
        if (a.write)
            writes.push_back({a.offset, a.value});
    return writes;
}

// Physical address of line `y` of a surface in video memory.
uint32_t line_start(const SDL_Surface *s, int y)
{
    return uint32_t(static_cast<const Uint8 *>(s->pixels) - gp2x_hw()->vmem) + VIDEO_MEMORY_BASE +
           uint32_t(y) * s->pitch;
}

// True when another thread can take the mutex within a second, i.e. nobody
// holds it. A thread left blocked is abandoned to the process's end.
bool mutex_is_free(SDL_mutex *mutex)
{
    // Shared ownership lets a detached thread that is still blocked write the flag after this
    // function has returned.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    // The helper only takes and releases the mutex. If someone holds it, the thread stays blocked
    // and is never joined.
    std::thread([mutex, taken] {
        SDL_mutexP(mutex);
        SDL_mutexV(mutex);
        *taken = true;
    }).detach();
    // Polls at most 1000 times, 1 ms apart, so a held mutex costs about a second before false is
    // returned.
    for (int i = 0; i < 1000 && !*taken; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *taken;
}

// Adds screen opening, creation of video-memory surfaces at the screen's depth, and settle(),
// which drains blitter work so each test reads only the accesses it caused.
class BlitTest : public SurfaceTest {
protected:
    // Sets up a 320x240 mode at the given depth. Tests call it first, since hw_surface reads the
    // screen's format.
    void open_screen(int bpp, Uint32 flags = SDL_HWSURFACE)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 240, bpp, flags);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    // Zero masks leave the pixel layout to SDL for the depth. Each surface is recorded in
    // surfaces, so settle() also locks it.
    SDL_Surface *hw_surface(int w, int h)
    {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, screen->format->BitsPerPixel, 0, 0, 0, 0);
        EXPECT_NE(s, nullptr);
        EXPECT_TRUE(s && (s->flags & SDL_HWSURFACE)) << SDL_GetError();
        surfaces.push_back(s);
        return s;
    }
    // Waits for everything the blitter was given and forgets the accesses.
    void settle()
    {
        // Locking a surface makes the driver wait for blitter work pending on it, as
        // CpuSeesOldPixelsUntilTheLockHasWaitedForTheFill shows, so after these locks nothing
        // queued earlier can still land.
        SDL_LockSurface(screen);
        SDL_UnlockSurface(screen);
        for (SDL_Surface *s : surfaces) {
            SDL_LockSurface(s);
            SDL_UnlockSurface(s);
        }
        // The clear comes after the locks, so the flush and wait accesses they caused are not left
        // in the trace.
        mmsp2_trace_clear();
    }
};

// ---- What the driver installs -------------------------------

TEST_F(BlitTest, InstallsTheBlitterAndLockOperations)
{
    // After SDL_SetVideoMode, the device's fill, blit check and lock hooks must be the driver's
    // own functions.
    open_screen(16);
    SDL_VideoDevice *device = gp2x_device();
    EXPECT_EQ(device->FillHWRect, GP2X_FillHWRect);
    EXPECT_EQ(device->CheckHWBlit, GP2X_CheckHWBlit);
    EXPECT_EQ(device->LockHWSurface, GP2X_LockHWSurface);
    EXPECT_EQ(device->UnlockHWSurface, GP2X_UnlockHWSurface);
}

// ---- Register programs -----------------------------------------------------

enum class Op { Fill, Between, Within };

// One operation and the exact register values it must produce. The byte fields are the lane within
// a 32-bit word, and the table's control values encode it.
struct RegisterCase {
    const char *name;
    int bpp;
    Op op;
    int sx, sy, dx, dy, w, h; // a fill uses dx, dy, w, h
    bool keyed;
    // Expected: destination control and address (line, byte offset in it,
    // low two bits cleared); source format, line and byte; stride sign; control.
    uint32_t dst_control;
    // Line index fed to line_start; for right-to-left or downward copies within one surface it is
    // the last line of the rectangle.
    int dst_line;
    uint32_t dst_byte;
    uint32_t src_format;
    int src_line;
    uint32_t src_byte;
    // When set, both strides are expected as the two's complement of the pitch.
    bool negative_strides;
    uint32_t control;
};

// Parameterised over REGISTER_CASES; each case opens its own screen.
class RegisterTest : public BlitTest, public testing::WithParamInterface<RegisterCase> {};

// A 16-bit value also used at 8 bpp, where the expected colour registers still carry it whole.
constexpr uint32_t FILL_COLOUR = 0x1234;
// In the keyed case this key appears in the top half of the expected control word, 0xF81F0FCC.
constexpr uint32_t KEY = 0xF81F;

// Compares the whole sequence of blitter writes, including their order. Only the final write of 1
// to BLIT_STATUS starts the operation.
TEST_P(RegisterTest, WritesTheProgramInOrderWithTheStartLast)
{
    const RegisterCase &c = GetParam();
    open_screen(c.bpp);
    SDL_Surface *a = hw_surface(64, 32);
    SDL_Surface *b = hw_surface(64, 32);
    // Op::Within makes source and destination one surface, which exercises overlapping copies.
    SDL_Surface *src = a, *dst = c.op == Op::Within ? a : b;
    if (c.keyed) {
        ASSERT_EQ(SDL_SetColorKey(src, SDL_SRCCOLORKEY, KEY), 0);
    }
    // The driver's expand colours go to the colour registers on blits. Fills write the fill colour
    // there instead, so fill cases never expect 0xAAAA or 0xBBBB.
    gp2x_hw()->expand_colour_a = 0xAAAA;
    gp2x_hw()->expand_colour_b = 0xBBBB;
    // Drains and clears, so the trace holds only the operation below.
    settle();

    std::vector<BlitterWrite> expected;
    // Height in the high half, width in the low half: w 10 and h 2 give 0x0002000A.
    uint32_t size = uint32_t(c.h) << 16 | uint32_t(c.w);
    if (c.op == Op::Fill) {
        SDL_Rect r = {Sint16(c.dx), Sint16(c.dy), Uint16(c.w), Uint16(c.h)};
        ASSERT_EQ(SDL_FillRect(dst, &r, FILL_COLOUR), 0) << SDL_GetError();
        // Fill order: destination registers, a source control of 0, pattern control 0x30, the fill
        // colour in both colour registers, then size, control, and the start last.
        expected = std::vector<BlitterWrite>{{BLIT_DST_CONTROL, c.dst_control},
                                             {BLIT_DST_ADDRESS, line_start(dst, c.dst_line) + c.dst_byte},
                                             {BLIT_DST_STRIDE, dst->pitch},
                                             {BLIT_SRC_CONTROL, 0},
                                             {BLIT_PATTERN_CONTROL, 0x30},
                                             {BLIT_COLOUR_A, FILL_COLOUR},
                                             {BLIT_COLOUR_B, FILL_COLOUR},
                                             {BLIT_SIZE, size},
                                             {BLIT_CONTROL, c.control},
                                             {BLIT_STATUS, 1}};
    } else {
        SDL_Rect s = {Sint16(c.sx), Sint16(c.sy), Uint16(c.w), Uint16(c.h)};
        SDL_Rect d = {Sint16(c.dx), Sint16(c.dy), 0, 0};
        ASSERT_EQ(SDL_BlitSurface(src, &s, dst, &d), 0) << SDL_GetError();
        EXPECT_TRUE(src->flags & SDL_HWACCEL);
        // Both surfaces are 64x32 at one depth, so a's pitch stands for both strides. A pitch of
        // 128 negated is 0xFFFFFF80.
        uint32_t stride = c.negative_strides ? uint32_t(-int32_t(a->pitch)) : a->pitch;
        // Blit order differs from fill order: the colours precede pattern control, and the source
        // control, address and stride follow BLIT_CONTROL, still before the start.
        expected = std::vector<BlitterWrite>{{BLIT_DST_CONTROL, c.dst_control},
                                             {BLIT_DST_ADDRESS, line_start(dst, c.dst_line) + c.dst_byte},
                                             {BLIT_DST_STRIDE, stride},
                                             {BLIT_COLOUR_A, 0xAAAA},
                                             {BLIT_COLOUR_B, 0xBBBB},
                                             {BLIT_PATTERN_CONTROL, 0},
                                             {BLIT_SIZE, size},
                                             {BLIT_CONTROL, c.control},
                                             {BLIT_SRC_CONTROL, 0x180 | c.src_format},
                                             {BLIT_SRC_ADDRESS, line_start(src, c.src_line) + c.src_byte},
                                             {BLIT_SRC_STRIDE, stride},
                                             {BLIT_STATUS, 1}};
    }
    EXPECT_EQ(blitter_writes(), expected);
    // The raw accesses also include reads, which the write list drops.
    std::vector<mmsp2_access> all = blitter_accesses();
    ASSERT_FALSE(all.empty());
    // The first blitter access must be a read of BLIT_STATUS, so the driver waits for a busy
    // blitter before overwriting its registers.
    EXPECT_EQ(all.front().write, 0) << "waits for the blitter before programming it";
    EXPECT_EQ(all.front().offset, BLIT_STATUS);
    // Every blitter register access is 32 bits wide.
    for (const mmsp2_access &x : all)
        EXPECT_EQ(x.width, 32);
    // The driver flags the surfaces a pending operation touches. A fill reads no source, so its
    // source, the other surface, stays unflagged; within one surface the flag is shared.
    EXPECT_EQ(dst->hwdata->dirty, 1);
    EXPECT_EQ(src->hwdata->dirty, c.op == Op::Fill ? 0 : 1);
}

// The control fields follow the byte lane: format | (byte & 3) << 3. For fill16_x3, x 3 at 2 bytes
// per pixel is byte 6, the address drops to byte 4, and 6 & 3 = 2 adds 0x10 to 0x20, giving 0x30.
// For fill8_x6, byte 6 likewise gives 0x10.
const RegisterCase REGISTER_CASES[] = {
    // name, bpp, op, sx, sy, dx, dy, w, h, keyed,
    //   dst control, line, byte, src format, line, byte, negative strides, control
    {"fill16_x3", 16, Op::Fill, 0, 0, 3, 2, 10, 2, false, 0x30, 2, 4, 0, 0, 0, false, 0x7F0},
    {"fill16_x0", 16, Op::Fill, 0, 0, 0, 1, 4, 3, false, 0x20, 1, 0, 0, 0, 0, false, 0x7F0},
    {"fill16_x1", 16, Op::Fill, 0, 0, 1, 0, 4, 3, false, 0x30, 0, 0, 0, 0, 0, false, 0x7F0},
    {"fill16_x2", 16, Op::Fill, 0, 0, 2, 5, 4, 3, false, 0x20, 5, 4, 0, 0, 0, false, 0x7F0},
    {"fill8_x0", 8, Op::Fill, 0, 0, 0, 1, 5, 2, false, 0x00, 1, 0, 0, 0, 0, false, 0x7F0},
    {"fill8_x1", 8, Op::Fill, 0, 0, 1, 1, 5, 2, false, 0x08, 1, 0, 0, 0, 0, false, 0x7F0},
    {"fill8_x2", 8, Op::Fill, 0, 0, 2, 1, 5, 2, false, 0x10, 1, 0, 0, 0, 0, false, 0x7F0},
    {"fill8_x3", 8, Op::Fill, 0, 0, 3, 1, 5, 2, false, 0x18, 1, 0, 0, 0, 0, false, 0x7F0},
    {"fill8_x6", 8, Op::Fill, 0, 0, 6, 3, 5, 2, false, 0x10, 3, 4, 0, 0, 0, false, 0x7F0},
    {"blit16_from_x1", 16, Op::Between, 1, 2, 4, 3, 6, 2, false, 0x20, 3, 8, 0x30, 2, 0, false, 0x7CC},
    {"blit16_from_x2", 16, Op::Between, 2, 0, 5, 1, 6, 2, false, 0x30, 1, 8, 0x20, 0, 4, false, 0x7CC},
    {"blit16_from_x0_to_x7", 16, Op::Between, 0, 4, 7, 0, 3, 3, false, 0x30, 0, 12, 0x20, 4, 0, false, 0x7CC},
    {"blit8_from_x0", 8, Op::Between, 0, 1, 1, 2, 9, 2, false, 0x08, 2, 0, 0x00, 1, 0, false, 0x7CC},
    {"blit8_from_x1", 8, Op::Between, 1, 1, 2, 2, 9, 2, false, 0x10, 2, 0, 0x08, 1, 0, false, 0x7CC},
    {"blit8_from_x3", 8, Op::Between, 3, 1, 0, 2, 9, 2, false, 0x00, 2, 0, 0x18, 1, 0, false, 0x7CC},
    {"blit8_from_x6", 8, Op::Between, 6, 0, 7, 0, 9, 2, false, 0x18, 0, 4, 0x10, 0, 4, false, 0x7CC},
    {"blit16_keyed", 16, Op::Between, 0, 0, 0, 0, 8, 8, true, 0x20, 0, 0, 0x20, 0, 0, false, 0xF81F0FCC},
    // Within one surface: right and down from the bottom-right pixels (x + w - 1,
    // y + h - 1), with negated strides and no direction bit.
    {"within16_right_down", 16, Op::Within, 2, 3, 10, 7, 5, 4, false, 0x20, 10, 28, 0x20, 6, 12, true, 0x4CC},
    {"within8_right_down", 8, Op::Within, 1, 0, 4, 2, 6, 3, false, 0x08, 4, 8, 0x10, 2, 4, true, 0x4CC},
    {"within16_left_up", 16, Op::Within, 10, 7, 2, 3, 5, 4, false, 0x20, 3, 4, 0x20, 7, 20, false, 0x7CC},
    {"within16_in_place", 16, Op::Within, 3, 3, 3, 3, 5, 4, false, 0x30, 3, 4, 0x30, 3, 4, false, 0x7CC},
    {"within16_right_up", 16, Op::Within, 2, 7, 10, 3, 5, 4, false, 0x20, 3, 28, 0x20, 7, 12, false, 0x6CC},
    {"within16_left_down", 16, Op::Within, 10, 3, 2, 7, 5, 4, false, 0x20, 10, 4, 0x20, 6, 20, true, 0x5CC},
};
// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Driver, RegisterTest, testing::ValuesIn(REGISTER_CASES),
                         [](const testing::TestParamInfo<RegisterCase> &i) { return std::string(i.param.name); });

// Reads the registers back after the blit, regardless of the order of writes.
TEST_F(BlitTest, ExpandColoursGoToTheFirstAndSecondColourRegisters)
{
    open_screen(16);
    SDL_Surface *a = hw_surface(16, 16), *b = hw_surface(16, 16);
    gp2x_hw()->expand_colour_a = 0x07E0;
    gp2x_hw()->expand_colour_b = 0xF800;
    settle();
    ASSERT_EQ(SDL_BlitSurface(a, nullptr, b, nullptr), 0);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_A), 0x07E0u);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_B), 0xF800u);
}

// A 1-bit source is never handed over by SDL; a surface that points into
// video memory stands for one here, called straight.
TEST_F(BlitTest, OneBitSourceIsExpandedFromTheRightBit)
{
    // A 32-pixel-wide 16-bit surface is 64 bytes per line, enough room for the 32 one-bit pixels
    // each line needs.
    open_screen(16);
    SDL_Surface *store = hw_surface(32, 4), *dst = hw_surface(32, 4);
    SDL_LockSurface(store);
    SDL_memset(store->pixels, 0, store->pitch * 4);
    static_cast<Uint8 *>(store->pixels)[1] = 0x1C; // pixels 11, 12 and 13 of line 0 set
    SDL_UnlockSurface(store);
    // Reuses store's memory and pitch as a 1-bit surface, so its pixels lie in video memory at a
    // known address.
    SDL_Surface *bits = SDL_CreateRGBSurfaceFrom(store->pixels, 32, 4, 1, store->pitch, 0, 0, 0, 0);
    ASSERT_NE(bits, nullptr);
    gp2x_hw()->expand_colour_a = 0x07E0; // set pixels
    gp2x_hw()->expand_colour_b = 0x001F; // clear pixels
    settle();

    SDL_Rect s = {10, 0, 5, 1}, d = {0, 0, 5, 1};
    // Called directly, because SDL itself never routes a 1-bit source to the driver.
    ASSERT_EQ(GP2X_HWBlit(bits, &s, dst, &d), 0) << SDL_GetError();
    // Byte 1 of the line, pixel 2 of that byte: bit index 8 + 2 in the word.
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_SRC_CONTROL), 0x180u | 0x40 | 10);
    // The address is the line start itself; the bit index in the source control selects the first
    // pixel.
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_SRC_ADDRESS), line_start(store, 0));
    SDL_LockSurface(dst);
    const Uint16 *p = static_cast<const Uint16 *>(dst->pixels);
    std::vector<Uint16> line(p, p + 5);
    SDL_UnlockSurface(dst);
    // Source pixels 10 to 14 map to clear, set, set, set, clear, matching pixels 11 to 13 being
    // set.
    EXPECT_EQ(line, (std::vector<Uint16>{0x001F, 0x07E0, 0x07E0, 0x07E0, 0x001F}));
    // Only the wrapper is freed here; it points into store's memory.
    SDL_FreeSurface(bits);
}

// ---- Errors ------------------------------------------------------------------

TEST_F(BlitTest, FillOfAnUnsupportedDepthProgramsNothingAndReleasesTheLock)
{
    open_screen(16);
    settle();
    // Tampers with the screen's format to reach the driver's error path, and restores it before
    // any expectation, so a failure cannot leave the screen altered.
    screen->format->BytesPerPixel = 4; // no hardware surface has this depth
    SDL_Rect r = {0, 0, 8, 8};
    int result = GP2X_FillHWRect(gp2x_device(), screen, &r, 0);
    screen->format->BytesPerPixel = 2;
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(SDL_GetError(), "SDL: GP2X can't hardware FillRect to surface");
    EXPECT_TRUE(blitter_writes().empty());
    // The error return must also release the driver's lock, or every later blit would hang.
    EXPECT_TRUE(mutex_is_free(gp2x_hw()->lock));
}

TEST_F(BlitTest, BlitFromAnUnsupportedDepthProgramsNothingAndReleasesTheLock)
{
    open_screen(16);
    // A 32-bit software surface, handed to the driver directly, since SDL would not route it
    // there.
    SDL_Surface *deep = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(deep, nullptr);
    settle();
    SDL_Rect s = {0, 0, 8, 8}, d = {0, 0, 8, 8};
    EXPECT_EQ(GP2X_HWBlit(deep, &s, screen, &d), -1);
    EXPECT_STREQ(SDL_GetError(), "Invalid bit depth for GP2X_HWBlit");
    EXPECT_TRUE(blitter_writes().empty());
    EXPECT_TRUE(mutex_is_free(gp2x_hw()->lock));
    SDL_FreeSurface(deep);
}

// ---- Alpha stays in software --------------------------------------------------

TEST_F(BlitTest, AlphaSourceLosesAccelerationKeepsItsMapAndBlendsInSoftware)
{
    open_screen(16);
    SDL_Surface *src = hw_surface(8, 8), *dst = hw_surface(8, 8);
    // This accelerated blit first installs GP2X_HWBlit in src's map.
    ASSERT_EQ(SDL_FillRect(src, nullptr, 0xF800), 0);
    ASSERT_EQ(SDL_FillRect(dst, nullptr, 0x001F), 0);
    ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
    ASSERT_EQ(src->map->hw_blit, GP2X_HWBlit);
    // Refills dst so the hardware and software blends below start from the same pixels.
    ASSERT_EQ(SDL_FillRect(dst, nullptr, 0x001F), 0);
    settle();

    ASSERT_EQ(SDL_SetAlpha(src, SDL_SRCALPHA, 128), 0);
    ASSERT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0);
    // With per-surface alpha the acceleration flag is cleared, but the map keeps the hardware
    // blitter and no register is written.
    EXPECT_FALSE(src->flags & SDL_HWACCEL);
    EXPECT_EQ(src->map->hw_blit, GP2X_HWBlit);
    EXPECT_TRUE(blitter_writes().empty());

    // The same blend on software surfaces.
    SDL_Surface *soft_src = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface *soft_dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(soft_src, nullptr, 0xF800);
    SDL_FillRect(soft_dst, nullptr, 0x001F);
    SDL_SetAlpha(soft_src, SDL_SRCALPHA, 128);
    SDL_BlitSurface(soft_src, nullptr, soft_dst, nullptr);
    SDL_LockSurface(dst);
    // Compares 8 whole lines, padding included, at dst's pitch; both surfaces are 8 pixels of 16
    // bits wide.
    EXPECT_EQ(SDL_memcmp(dst->pixels, soft_dst->pixels, 8 * dst->pitch), 0);
    // Guards against both sides equal because no blend took place.
    EXPECT_NE(static_cast<Uint16 *>(dst->pixels)[0], 0x001F);
    SDL_UnlockSurface(dst);
    SDL_FreeSurface(soft_src);
    SDL_FreeSurface(soft_dst);
}

TEST_F(BlitTest, CheckHWBlitOnAnAlphaSourceClearsTheFlagAndLeavesTheMapAlone)
{
    open_screen(16);
    SDL_Surface *src = hw_surface(8, 8), *dst = hw_surface(8, 8);
    // Forces the alpha and acceleration flags and clears the map, so the check alone decides the
    // outcome.
    src->flags |= SDL_SRCALPHA | SDL_HWACCEL;
    src->map->hw_blit = nullptr;
    GP2X_CheckHWBlit(gp2x_device(), src, dst);
    EXPECT_FALSE(src->flags & SDL_HWACCEL);
    EXPECT_EQ(src->map->hw_blit, nullptr);
    // Restores the flags that were set by hand above.
    src->flags &= ~SDL_SRCALPHA;
}

// ---- The flush ------------------------------------------------------------------

TEST_F(BlitTest, LockOfAFlaggedSurfaceFlushesAndKeepsTheSourceAndColourRegisters)
{
    open_screen(16);
    SDL_Surface *a = hw_surface(16, 16), *b = hw_surface(16, 16);
    gp2x_hw()->expand_colour_a = 0x1111;
    gp2x_hw()->expand_colour_b = 0x2222;
    settle();
    SDL_Rect s = {2, 1, 4, 4};
    // A null destination rectangle places the 4x4 copy at b's origin.
    ASSERT_EQ(SDL_BlitSurface(a, &s, b, nullptr), 0);
    // Recorded before the flush, to prove the flush leaves the source address alone.
    uint32_t src_address = mmsp2_blitter_peek(BLIT_SRC_ADDRESS);
    mmsp2_trace_clear();

    ASSERT_EQ(SDL_LockSurface(b), 0);
    SDL_UnlockSurface(b);
    // The flush writes no source address, source stride or colour registers, so those keep the
    // values of the blit before it.
    std::vector<BlitterWrite> flush = {
        {BLIT_DST_CONTROL, 0x60}, {BLIT_DST_ADDRESS, 0x03101000}, {BLIT_DST_STRIDE, 0},
        {BLIT_SRC_CONTROL, 0x100}, {BLIT_PATTERN_CONTROL, 0},      {BLIT_SIZE, 0x00010008},
        {BLIT_CONTROL, 0x7AA},     {BLIT_STATUS, 1},
    };
    EXPECT_EQ(blitter_writes(), flush);
    std::vector<mmsp2_access> all = blitter_accesses();
    ASSERT_FALSE(all.empty());
    // The flush ends with a read of the status, waiting until the blitter is done.
    EXPECT_EQ(all.back().write, 0) << "waits for the flush";
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), 0u);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_SRC_ADDRESS), src_address);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_SRC_STRIDE), uint32_t(a->pitch));
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_A), 0x1111u);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_B), 0x2222u);
}

// ---- Asynchrony ----------------------------------------------------------------

Uint16 first_pixel(SDL_Surface *s)
{
    // The volatile read makes each call load from memory, so a fill landing later is seen.
    return *static_cast<const volatile Uint16 *>(s->pixels);
}

TEST_F(BlitTest, CpuSeesOldPixelsUntilTheLockHasWaitedForTheFill)
{
    open_screen(16);
    SDL_Surface *s = hw_surface(16, 16);
    ASSERT_EQ(SDL_FillRect(s, nullptr, 0x0001), 0);
    settle();

    // Holding the model's blitter keeps the next fill pending until it is released.
    mmsp2_blitter_hold(1);
    ASSERT_EQ(SDL_FillRect(s, nullptr, 0xBEEF), 0);
    EXPECT_EQ(first_pixel(s), 0x0001) << "read without a lock: the fill has not landed";

    std::atomic<bool> locked{false};
    // The lock runs in another thread because it is expected to block until the hold is released.
    std::thread locker([&] {
        SDL_LockSurface(s);
        locked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked) << "the lock waits while the blitter is busy";
    mmsp2_blitter_hold(0);
    locker.join();
    EXPECT_EQ(first_pixel(s), 0xBEEF);
    // Waiting cleared the flag, so the next lock has nothing to wait for.
    EXPECT_EQ(s->hwdata->dirty, 0);
    SDL_UnlockSurface(s);

    // A fresh trace shows whether the second lock touches the blitter at all.
    mmsp2_trace_clear();
    ASSERT_EQ(SDL_LockSurface(s), 0);
    SDL_UnlockSurface(s);
    EXPECT_TRUE(blitter_accesses().empty()) << "a second lock with no blitter work leaves the blitter alone";
}

TEST_F(BlitTest, ReleaseOfAFlaggedSurfaceWaitsSoItsFillCannotLandInTheNextOwner)
{
    open_screen(16);
    SDL_Surface *other = hw_surface(16, 16);
    SDL_Surface *old = SDL_CreateRGBSurface(SDL_HWSURFACE, 16, 16, 16, 0, 0, 0, 0);
    ASSERT_TRUE(old && (old->flags & SDL_HWSURFACE));
    void *block = old->pixels;
    settle();

    mmsp2_blitter_hold(1);
    ASSERT_EQ(SDL_FillRect(old, nullptr, 0xBEEF), 0);
    // Releases the hold while the main thread may be blocked in SDL_FreeSurface waiting for the
    // fill.
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mmsp2_blitter_hold(0);
    });
    SDL_FreeSurface(old);
    releaser.join();

    SDL_Surface *next = hw_surface(16, 16);
    // The next allocation must reuse the freed block, or the test would prove nothing.
    ASSERT_EQ(next->pixels, block) << "the next surface takes the freed block";
    ASSERT_EQ(SDL_LockSurface(next), 0);
    for (int y = 0; y < next->h; ++y)
        for (int x = 0; x < next->w; ++x)
            static_cast<Uint16 *>(next->pixels)[y * next->pitch / 2 + x] = 0x0101;
    SDL_UnlockSurface(next);
    // Another fill, followed by settle(), drains the blitter, so a late write into the block would
    // show up below.
    ASSERT_EQ(SDL_FillRect(other, nullptr, 0x2222), 0); // the blitter finishes whatever it had
    settle();
    EXPECT_EQ(first_pixel(next), 0x0101);
}

TEST_F(BlitTest, LockOfAnUnflaggedSurfaceDoesNotWaitForTheBlitterElsewhere)
{
    open_screen(16);
    SDL_Surface *busy = hw_surface(16, 16), *idle = hw_surface(16, 16);
    settle();
    mmsp2_blitter_hold(1);
    ASSERT_EQ(SDL_FillRect(busy, nullptr, 0x1234), 0);

    std::atomic<bool> returned{false}, returned_while_held{false};
    std::thread releaser([&] {
        // Waits up to 2 s for the lock to return, then records whether it returned while the fill
        // was still held.
        for (int i = 0; i < 2000 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returned_while_held = returned.load();
        mmsp2_blitter_hold(0);
    });
    ASSERT_EQ(SDL_LockSurface(idle), 0);
    returned = true;
    releaser.join();
    SDL_UnlockSurface(idle);
    EXPECT_TRUE(returned_while_held);
    // The busy surface's fill is still pending, so its flag stays set.
    EXPECT_EQ(busy->hwdata->dirty, 1);
}

TEST_F(BlitTest, FillOntoTheScreenWhileThisThreadHoldsItsLockGoesThrough)
{
    open_screen(16);
    settle();
    // The same thread holds the screen lock while filling; the fill must not deadlock on the
    // driver's lock.
    ASSERT_EQ(SDL_LockSurface(screen), 0);
    SDL_Rect r = {0, 0, 4, 4};
    EXPECT_EQ(SDL_FillRect(screen, &r, 0x4321), 0);
    SDL_UnlockSurface(screen);
    EXPECT_TRUE(mutex_is_free(gp2x_hw()->lock));
    ASSERT_EQ(SDL_LockSurface(screen), 0);
    EXPECT_EQ(first_pixel(screen), 0x4321);
    SDL_UnlockSurface(screen);
}

TEST_F(BlitTest, ScreenLockKeepsOtherThreadsFillsOutUntilUnlock)
{
    open_screen(16);
    settle();
    ASSERT_EQ(SDL_LockSurface(screen), 0);
    std::atomic<bool> filled{false};
    // Another thread's fill must wait until this thread unlocks the screen.
    std::thread filler([&] {
        SDL_Rect r = {0, 0, 4, 4};
        SDL_FillRect(screen, &r, 0x5555);
        filled = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(filled);
    EXPECT_TRUE(blitter_writes().empty());
    SDL_UnlockSurface(screen);
    filler.join();
    // Once unlocked, the waiting fill programs the blitter and starts it last.
    EXPECT_EQ(blitter_writes().back(), (BlitterWrite{BLIT_STATUS, 1}));
}

TEST_F(BlitTest, OneLockOfAFlaggedSurfaceClearsEveryFlag)
{
    // Double buffering, so the screen's bucket is one of those walked below.
    open_screen(16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    SDL_Surface *a = hw_surface(16, 16), *b = hw_surface(16, 16);
    settle();
    ASSERT_EQ(SDL_FillRect(a, nullptr, 1), 0);
    ASSERT_EQ(SDL_FillRect(b, nullptr, 2), 0);
    ASSERT_EQ(SDL_FillRect(screen, nullptr, 3), 0);
    int flagged = 0;
    // Counts flags over the driver's list of video-memory buckets, starting at the screen's.
    for (GP2X_VideoBucket *k = &gp2x_hw()->screen_bucket; k; k = k->next)
        flagged += k->dirty;
    EXPECT_EQ(flagged, 3);

    ASSERT_EQ(SDL_LockSurface(a), 0);
    SDL_UnlockSurface(a);
    for (GP2X_VideoBucket *k = &gp2x_hw()->screen_bucket; k; k = k->next)
        EXPECT_EQ(k->dirty, 0);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), 0u);
    SDL_LockSurface(b);
    // b's fill has landed even though b was never locked before.
    EXPECT_EQ(first_pixel(b), 2);
    SDL_UnlockSurface(b);
}

} // namespace
