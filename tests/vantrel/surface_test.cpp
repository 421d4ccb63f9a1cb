// surface_test.cpp - single pixels and their locking, the three blits' clipping
// and centring, gamma, the cursor and numbered screenshots.

#include "capture.h"
#include "fault.h"
#include "sdl_fixture.h"
#include "temp_dir.h"
#include "vantrel.h"
#include "wrap_surface.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A software surface of 1 to 4 bytes per pixel.
SurfacePtr make_surface(int w, int h, int bytes_per_pixel)
{
    // Any byte count other than 1 to 4 leaves s null, and the returned SurfacePtr then holds null,
    // which is why callers check it with ASSERT_TRUE.
    SDL_Surface *s = nullptr;
    switch (bytes_per_pixel) {
    case 1: s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0); break;
    // 16-bit pixels use 5-6-5 masks, with red in the top five bits.
    case 2: s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0); break;
    // The 24-bit masks put red in the highest of the three bytes.
    case 3: s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0); break;
    case 4: s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0); break;  // no alpha: blits copy
    }
    // SurfacePtr frees the surface with SDL_FreeSurface when it goes out of scope.
    return SurfacePtr(s, SDL_FreeSurface);
}

std::vector<Uint8> bytes_of(SDL_Surface *s)
{
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
    // Copies pitch times h bytes, row padding included, so comparisons also catch writes into the
    // padding.
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

// The bits of a pixel value that a surface of `bpp` bytes per pixel holds.
Uint32 low_bytes(int bpp)
{
    // Shifting a 32-bit unsigned by 32 is undefined, so 4 bytes needs its own case; for example,
    // bpp 2 gives (1 << 16) - 1 = 0xFFFF.
    return bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
}

// The pixel at (x, y) of a 32-bit surface, read directly.
Uint32 at32(SDL_Surface *s, int x, int y)
{
    // pitch counts bytes, so pitch / 4 is the row length in Uint32 units.
    return static_cast<Uint32 *>(s->pixels)[y * s->pitch / 4 + x];
}

class SurfaceTest : public SdlTest {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first; video is then started so that locks and updates go
        // through SDL.
        SdlTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Clearing the call log here means each test sees only the calls it makes itself.
        fault::clear();
    }
};

// ---- Single pixels -----------------------------------------------------------

class PixelDepth : public SurfaceTest, public testing::WithParamInterface<int> {};

TEST_P(PixelDepth, WritesTheLowestBytesAndReadsThemBack)
{
    int bpp = GetParam();
    // (319, 239) is the last pixel of the fixed area, and the surface continues past it, so an
    // overrun would still land in memory that the checks read.
    SurfacePtr s = make_surface(400, 300, bpp);  // larger than the fixed area
    ASSERT_TRUE(s);
    std::memset(s->pixels, 0, s->pitch * s->h);

    // Byte i of 0x04030201 is i + 1, so the byte check below shows which bytes landed and in what
    // order; a 2-byte surface reads back 0x0201.
    const Uint32 value = 0x04030201;
    surface_put_pixel(s.get(), 319, 239, value);
    EXPECT_EQ(surface_get_pixel(s.get(), 319, 239), value & low_bytes(bpp));

    // In memory: lowest byte first, at row 239 and column 319.
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + 239 * s->pitch + 319 * bpp;
    for (int i = 0; i < bpp; ++i)
        EXPECT_EQ(p[i], i + 1) << "byte " << i;
    // Every byte starts at zero, so exactly bpp non-zero bytes means nothing else in the buffer
    // was touched.
    int changed = 0;
    for (Uint8 b : bytes_of(s.get()))
        changed += b != 0;
    EXPECT_EQ(changed, bpp);

    // Software surface: no lock, one update of that one pixel.
    EXPECT_EQ(fault::calls(), std::vector<std::string>{"SDL_UpdateRect"});
    // surface_watch records each update request; exactly one 1 by 1 rectangle at the pixel is
    // expected.
    ASSERT_EQ(surface_watch::updates().size(), 1u);
    const surface_watch::Update &u = surface_watch::updates()[0];
    EXPECT_EQ(u.surface, s.get());
    EXPECT_EQ(u.x, 319);
    EXPECT_EQ(u.y, 239);
    EXPECT_EQ(u.w, 1u);
    EXPECT_EQ(u.h, 1u);
}

TEST_P(PixelDepth, OutsideTheFixedAreaWritesNothing)
{
    SurfacePtr s = make_surface(400, 300, GetParam());
    std::memset(s->pixels, 0xAA, s->pitch * s->h);
    std::vector<Uint8> before = bytes_of(s.get());
    // SDL_HWSURFACE makes SDL_MUSTLOCK true, so any write would first show up as an
    // SDL_LockSurface call in fault::calls.
    s->flags |= SDL_HWSURFACE;  // would need a lock, if anything were written
    // (320, 0) and (0, 240) lie just past the fixed area, the negative points lie before it, and
    // (399, 299) is inside the surface but outside the fixed area; none of them is written.
    for (auto [x, y] : {std::pair{320, 0}, {0, 240}, {-1, 5}, {5, -1}, {399, 299}})
        surface_put_pixel(s.get(), x, y, 0x12345678);
    // The flag is removed again before the checks and before the surface is freed.
    s->flags &= ~SDL_HWSURFACE;
    EXPECT_EQ(bytes_of(s.get()), before);
    EXPECT_TRUE(fault::calls().empty());
}

// A surface smaller than the fixed area, over a buffer with guard rows after
// its pixels, so that a write past its end shows.
TEST_P(PixelDepth, OutsideASmallerSurfaceWritesNothing)
{
    const int bpp = GetParam();
    const int w = 10, h = 5;
    // Rounds the pitch up to a multiple of 4; for example, w 10 at 3 bytes gives 30, which becomes
    // 32.
    const int pitch = (w * bpp + 3) & ~3;
    // h rows of pixels plus two guard rows, all filled with 0xAA.
    std::vector<Uint8> buffer(size_t(pitch) * (h + 2), 0xAA);
    // The 1 by 1 surface only supplies the depth's bit count and masks for
    // SDL_CreateRGBSurfaceFrom.
    SurfacePtr usual = make_surface(1, 1, bpp);  // the depth's masks
    const SDL_PixelFormat *f = usual->format;
    // The surface uses buffer as its pixel memory, so the comparison with before sees every write;
    // buffer is declared first and so outlives s.
    SurfacePtr s(SDL_CreateRGBSurfaceFrom(buffer.data(), w, h, f->BitsPerPixel, pitch, f->Rmask, f->Gmask, f->Bmask, 0),
                 SDL_FreeSurface);
    ASSERT_TRUE(s) << SDL_GetError();
    const std::vector<Uint8> before = buffer;

    // Each point lies just past the width or the height. (w - 1, h) falls in the first guard row,
    // and (319, 239) is inside the fixed area but far outside this surface, so the surface's own
    // size must bound the write.
    for (auto [x, y] : {std::pair{w, 0}, {w + 3, 1}, {0, h}, {w - 1, h}, {w, h}, {319, 239}})
        surface_put_pixel(s.get(), x, y, 0x12345678);
    EXPECT_EQ(buffer, before);
    EXPECT_TRUE(fault::calls().empty());

    // The in-bounds last pixel still takes the write, so the points above were refused for their
    // position and not for the depth.
    surface_put_pixel(s.get(), w - 1, h - 1, 0x04030201);  // its last pixel still takes a write
    EXPECT_EQ(surface_get_pixel(s.get(), w - 1, h - 1), 0x04030201u & low_bytes(bpp));
}

// A program's surface over its own buffer may start at an odd address and
// have an odd pitch: the write lands on the pixel's own bytes all the same.
TEST_P(PixelDepth, AnyStartAndPitchTakeTheWriteAtThePixel)
{
    const int bpp = GetParam();
    // The pitch is one byte longer than a row of pixels; for example, 2 bytes per pixel gives 15.
    const int w = 7, h = 3, pitch = w * bpp + 1;
    std::vector<Uint8> buffer(size_t(pitch) * h + 1, 0xAA);
    SurfacePtr usual = make_surface(1, 1, bpp);  // the depth's masks
    const SDL_PixelFormat *f = usual->format;
    // The pixels start one byte into the buffer, so buffer[0] is a guard byte and rows start at an
    // unusual address.
    SurfacePtr s(SDL_CreateRGBSurfaceFrom(buffer.data() + 1, w, h, f->BitsPerPixel, pitch, f->Rmask, f->Gmask,
                                          f->Bmask, 0),
                 SDL_FreeSurface);
    ASSERT_TRUE(s) << SDL_GetError();

    surface_put_pixel(s.get(), 3, 1, 0x04030201);
    // Only the pixel's bytes at 1 + pitch + 3 * bpp should change, to i + 1 each; every other byte
    // stays 0xAA.
    std::vector<Uint8> expected(buffer.size(), 0xAA);
    for (int i = 0; i < bpp; ++i)
        expected[1 + pitch + 3 * bpp + i] = Uint8(i + 1);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(surface_get_pixel(s.get(), 3, 1), 0x04030201u & low_bytes(bpp));
}

// The name generator turns the depths 1 to 4 into "1Bytes" through "4Bytes".
INSTANTIATE_TEST_SUITE_P(BytesPerPixel, PixelDepth, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "Bytes"; });

TEST_F(SurfaceTest, ThreeBytePixelByteOrder)
{
    SurfacePtr s = make_surface(8, 2, 3);
    std::memset(s->pixels, 0xEE, s->pitch * s->h);
    surface_put_pixel(s.get(), 2, 1, 0xFF030201);  // bits 24-31 are not stored
    // One row down, plus two pixels of 3 bytes each, gives the offset of 6.
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + s->pitch + 6;
    // p[-1] and p[3] belong to the neighbouring pixels, so they must still hold 0xEE.
    EXPECT_EQ(p[-1], 0xEE);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 0xEE);
    EXPECT_EQ(surface_get_pixel(s.get(), 2, 1), 0x030201u);
}

TEST_F(SurfaceTest, GetPixelTestsNoBoundsAndTakesNoLock)
{
    SurfacePtr s = make_surface(400, 300, 2);
    // (350, 250) is outside the fixed area and is written directly; surface_get_pixel reads it all
    // the same.
    static_cast<Uint16 *>(s->pixels)[250 * s->pitch / 2 + 350] = 0xBEEF;
    // With the flag set, a reader that locked would record SDL_LockSurface, so the empty call log
    // shows that no lock was taken.
    s->flags |= SDL_HWSURFACE;
    EXPECT_EQ(surface_get_pixel(s.get(), 350, 250), 0xBEEFu);
    s->flags &= ~SDL_HWSURFACE;
    EXPECT_TRUE(fault::calls().empty());
}

// Surfaces that SDL says must be locked, and a write through the lock.
struct LockCase {
    const char *name;
    // Flags added to the surface; each of them makes SDL_MUSTLOCK true.
    Uint32 flags;
    // A non-zero offset also makes SDL_MUSTLOCK true, with no flag needed.
    int offset_rows;
};

const LockCase kLockCases[] = {
    {"HardwareSurface", SDL_HWSURFACE, 0},
    {"AsyncBlit", SDL_ASYNCBLIT, 0},
    {"PixelOffset", 0, 1},
};

class MustLock : public SurfaceTest, public testing::WithParamInterface<LockCase> {
protected:
    // A cleared 32-bit surface that SDL says must be locked, for the case.
    SurfacePtr lockable()
    {
        SurfacePtr s = make_surface(320, 241, 4);
        std::memset(s->pixels, 0, s->pitch * s->h);
        s->flags |= GetParam().flags;
        // SDL's offset counts bytes, so rows are multiplied by the pitch.
        s->offset = GetParam().offset_rows * s->pitch;
        return s;
    }
};

TEST_P(MustLock, LocksAroundTheWrite)
{
    const LockCase &c = GetParam();
    SurfacePtr s = lockable();
    surface_put_pixel(s.get(), 3, 0, 0xCAFE);
    // locked back at 0 shows that the unlock matched the lock.
    EXPECT_EQ(s->locked, 0);
    // The flags are cleared before the direct read and before the free.
    s->flags &= ~c.flags;
    // The update is requested only after the unlock.
    EXPECT_EQ(fault::calls(), (std::vector<std::string>{"SDL_LockSurface", "SDL_UnlockSurface", "SDL_UpdateRect"}));
    EXPECT_EQ(at32(s.get(), 3, c.offset_rows), 0xCAFEu);  // the locked pixels start at the offset
}

TEST_P(MustLock, FailedLockWritesAndUpdatesNothing)
{
    const LockCase &c = GetParam();
    SurfacePtr s = lockable();
    // With the lock failing, surface_put_pixel must stop there.
    fault::fail_next("SDL_LockSurface");

    surface_put_pixel(s.get(), 3, 0, 0xCAFE);
    s->flags &= ~c.flags;
    // Only the lock attempt is recorded: a failed lock is followed by neither an unlock nor an
    // update.
    EXPECT_EQ(fault::calls(), std::vector<std::string>{"SDL_LockSurface"});
    for (Uint8 b : bytes_of(s.get()))
        ASSERT_EQ(b, 0);
}

// PrintTo makes gtest print the case by its name instead of by its bytes.
void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Flags, MustLock, testing::ValuesIn(kLockCases),
                         [](const testing::TestParamInfo<LockCase> &info) { return info.param.name; });

TEST_F(SurfaceTest, PixelOnTheScreenUpdatesIt)
{
    // The pixel is written on SDL's own video surface, so the update goes to the screen.
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    ASSERT_NE(screen, nullptr);
    fault::clear();
    surface_put_pixel(screen, 10, 20, 0xF800);
    EXPECT_EQ(surface_get_pixel(screen, 10, 20), 0xF800u);
    ASSERT_EQ(surface_watch::updates().size(), 1u);
    EXPECT_EQ(surface_watch::updates()[0].surface, screen);
}

// ---- Without SDL's video -------------------------------------------------------

// SDL's video is not started: there is no screen and no video device.
class NoVideoTest : public SdlTest {};

struct NoVideoPixelCase {
    const char *name;
    Uint32 flags;
    int offset_rows;
    // The written column gives the expected result for each case below.
    bool written;  // a lock through the absent video device cannot be had
};

// Without video, plain and offset surfaces are written, while hardware and async-blit surfaces
// stay untouched.
const NoVideoPixelCase kNoVideoPixelCases[] = {
    {"PlainSoftwareSurface", 0, 0, true},
    {"PixelOffset", 0, 1, true},
    {"AsyncBlit", SDL_ASYNCBLIT, 0, false},
    {"HardwareSurface", SDL_HWSURFACE, 0, false},
};

void PrintTo(const NoVideoPixelCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoVideoPixel : public NoVideoTest, public testing::WithParamInterface<NoVideoPixelCase> {};

TEST_P(NoVideoPixel, WritesWithoutAskingForAnUpdate)
{
    const NoVideoPixelCase &c = GetParam();
    // Confirms that this fixture never started video.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SurfacePtr s = make_surface(20, 10, 4);
    ASSERT_TRUE(s) << SDL_GetError();
    std::memset(s->pixels, 0, s->pitch * s->h);
    s->flags |= c.flags;
    s->offset = c.offset_rows * s->pitch;

    surface_put_pixel(s.get(), 3, 2, 0xCAFE);

    s->flags &= ~c.flags;
    // The pixel is read at row 2 shifted by the offset rows; written cases hold 0xCAFE and the
    // others are still 0.
    EXPECT_EQ(at32(s.get(), 3, 2 + c.offset_rows), c.written ? 0xCAFEu : 0u);
    EXPECT_EQ(s->locked, 0);
    // Without video, no update is requested in any case, written or not.
    EXPECT_TRUE(surface_watch::updates().empty());
}

INSTANTIATE_TEST_SUITE_P(Surfaces, NoVideoPixel, testing::ValuesIn(kNoVideoPixelCases),
                         [](const testing::TestParamInfo<NoVideoPixelCase> &info) { return info.param.name; });

TEST_F(NoVideoTest, GammaReportsItsErrorLine)
{
    // With no mode set, video_set_gamma prints one error line and leaves SDL's error text naming
    // the cause.
    EXPECT_EQ(capture_stdout([] { video_set_gamma(1.5f, 1.0f, 0.5f); }), "Error setting gamma.\n");
    EXPECT_STREQ(SDL_GetError(), "No video mode has been set");
}

// ---- Null surfaces -----------------------------------------------------------

TEST_F(SurfaceTest, NullSurfacesFailWithoutCrashing)
{
    SurfacePtr s = make_surface(10, 10, 2);
    // A null surface is ignored when writing and reads back as 0.
    surface_put_pixel(nullptr, 1, 1, 5);
    EXPECT_EQ(surface_get_pixel(nullptr, 1, 1), 0u);
    // Every blit with a null surface returns -1, whichever side is null.
    EXPECT_EQ(surface_blit_part(nullptr, s.get(), 0, 0, 0, 0, 5, 5), -1);
    EXPECT_EQ(surface_blit_part(s.get(), nullptr, 0, 0, 0, 0, 5, 5), -1);
    EXPECT_EQ(surface_blit_clipped(nullptr, s.get(), 0, 0), -1);
    EXPECT_EQ(surface_blit_clipped(s.get(), nullptr, 0, 0), -1);
    EXPECT_EQ(surface_blit_centered(nullptr, s.get(), 5, 5), -1);
    EXPECT_EQ(surface_blit_centered(s.get(), nullptr, 5, 5), -1);
    // The error text is checked only after all the calls, so it shows what the last null blit
    // left.
    EXPECT_STREQ(SDL_GetError(), "SDL_UpperBlit: passed a NULL surface");
    // No wrapped SDL call is made for null input.
    EXPECT_TRUE(fault::calls().empty());
}

// ---- Blits -------------------------------------------------------------------

// A 32-bit source whose every pixel names its own place: (row << 16 | column) + 1.
SurfacePtr numbered_source(int w, int h)
{
    // Each value is (y << 16 | x) + 1; for example, (2, 3) holds 0x30003. The + 1 keeps pixel (0,
    // 0) non-zero, so it differs from a blank target.
    SurfacePtr s = make_surface(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32 *>(s->pixels)[y * s->pitch / 4 + x] = (Uint32(y) << 16 | Uint32(x)) + 1;
    return s;
}

SurfacePtr blank_target(int w, int h)
{
    SurfacePtr s = make_surface(w, h, 4);
    // Zero everywhere, which is what expect_block wants outside the block.
    std::memset(s->pixels, 0, s->pitch * s->h);
    return s;
}

// The target holds exactly the source block (sx, sy, w, h) at (tx, ty), and 0 elsewhere.
void expect_block(SDL_Surface *target, int tx, int ty, int sx, int sy, int w, int h)
{
    // wrong counts mismatches, but only the first five are reported, because the post-increment
    // compares the count from before.
    int wrong = 0;
    for (int y = 0; y < target->h; ++y)
        for (int x = 0; x < target->w; ++x) {
            bool inside = x >= tx && x < tx + w && y >= ty && y < ty + h;
            // Inside the block, the expected number is the source's own number at (x - tx + sx, y
            // - ty + sy).
            Uint32 want = inside ? (Uint32(y - ty + sy) << 16 | Uint32(x - tx + sx)) + 1 : 0;
            if (at32(target, x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << at32(target, x, y)
                              << ", not 0x" << want;
        }
}

TEST_F(SurfaceTest, BlitPartCopiesTheSourceRectangle)
{
    SurfacePtr source = numbered_source(50, 10);
    SurfacePtr target = blank_target(40, 8);
    // The arguments are target, source, tx, ty, sx, sy, w, h: the 10 by 3 block from (30, 2) goes
    // to (20, 1) and ends at column 30, inside the 40-wide target.
    EXPECT_EQ(surface_blit_part(target.get(), source.get(), 20, 1, 30, 2, 10, 3), 0);
    expect_block(target.get(), 20, 1, 30, 2, 10, 3);
    // The one recorded blit holds the rectangles that were handed to SDL.
    ASSERT_EQ(surface_watch::blits().size(), 1u);
    const surface_watch::Blit &b = surface_watch::blits()[0];
    EXPECT_EQ(b.from.x, 30);
    EXPECT_EQ(b.from.y, 2);
    EXPECT_EQ(b.from.w, 10);
    EXPECT_EQ(b.from.h, 3);
    EXPECT_EQ(b.to.x, 20);
    EXPECT_EQ(b.to.y, 1);
}

// A source rectangle whose fields, or SDL's sums over them, do not fit
// SDL_Rect: what must be drawn of it, with a source 100 by 100 and a target
// 40 by 8 (a width of 0: nothing).
struct FarPartCase {
    const char *name;
    int tx, ty, sx, sy, w, h;
    int drawn[6];  // tx, ty, sx, sy, w, h of the block drawn
    // By default the clip is the whole target; one case narrows it.
    SDL_Rect clip = {0, 0, 40, 8};  // the target's clipping rectangle
};

// Traces: at x 65541 = 65536 + 5, a cut to 16 bits would land at 5, inside the target, yet nothing
// may be drawn. "SizeBeyond16Bits" at (5, 1) is cut to 40 - 5 = 35 wide and 8 - 1 = 7 high.
// "LeftOfTheTarget" at -3 is drawn at 0 from source column 3, 10 - 3 = 7 wide.
const FarPartCase kFarPartCases[] = {
    {"AtX65541", 65541, 1, 0, 0, 10, 3, {0, 0, 0, 0, 0, 0}},
    {"EveryFieldBeyond16Bits", 65536 + 20, 65536 + 1, 65536 + 30, -65536 + 2, 65536 + 10, 65536 + 3, {0, 0, 0, 0, 0, 0}},
    {"SourceBeyond16Bits", 0, 0, 65536 + 30, 2, 10, 3, {0, 0, 0, 0, 0, 0}},
    {"TargetBeforeIntMinEnds", INT_MIN, 0, 0, 0, INT_MAX, 3, {0, 0, 0, 0, 0, 0}},
    {"NegativeWidth", 5, 0, 0, 0, -1, 3, {0, 0, 0, 0, 0, 0}},
    {"NegativeHeight", 5, 0, 0, 0, 10, -65536 + 3, {0, 0, 0, 0, 0, 0}},
    // Partly inside: cut by the target and the source as a blit within 16 bits is.
    {"SizeBeyond16Bits", 5, 1, 0, 0, 65536 + 3, 65536 + 2, {5, 1, 0, 0, 35, 7}},
    {"SizeIntMax", 5, 1, 2, 3, INT_MAX, INT_MAX, {5, 1, 2, 3, 35, 7}},
    // Cut at the target's left edge: the source is cut by as much.
    {"LeftOfTheTarget", -3, 0, 0, 0, 10, 70000, {0, 0, 3, 0, 7, 8}},
    // Wholly inside a clipping rectangle from column 10 to 29: all of it drawn.
    {"InsideTheClipRectangle", 12, 0, 0, 0, 10, 70000, {12, 0, 0, 0, 10, 8}, {10, 0, 20, 8}},
    // Every field fits, but a source rectangle starting 32768 before the
    // source moves the target on to 32700 + 32768, beyond 16 bits.
    {"SumBeyond16Bits", 32700, 0, -32768, 0, 65535, 10, {0, 0, 0, 0, 0, 0}},
    {"RowSumBeyond16Bits", 0, 32700, 0, -32768, 10, 65535, {0, 0, 0, 0, 0, 0}},
};

void PrintTo(const FarPartCase &c, std::ostream *os)
{
    *os << c.name;
}

class FarBlitPart : public SurfaceTest, public testing::WithParamInterface<FarPartCase> {};

TEST_P(FarBlitPart, DrawsOnlyWhatFallsInside)
{
    const FarPartCase &c = GetParam();
    SurfacePtr source = numbered_source(100, 100);
    SurfacePtr target = blank_target(40, 8);
    SDL_Rect clip = c.clip;
    SDL_SetClipRect(target.get(), &clip);
    // Every case returns 0, including those that draw nothing.
    EXPECT_EQ(surface_blit_part(target.get(), source.get(), c.tx, c.ty, c.sx, c.sy, c.w, c.h), 0);
    const int *d = c.drawn;
    expect_block(target.get(), d[0], d[1], d[2], d[3], d[4], d[5]);
}

INSTANTIATE_TEST_SUITE_P(Cases, FarBlitPart, testing::ValuesIn(kFarPartCases),
                         [](const testing::TestParamInfo<FarPartCase> &info) { return info.param.name; });

// The source `source_len` long placed at `pos` along one axis of a target 320 long.
struct ClipCase {
    const char *name;
    int source_len;
    int pos;
    int target_pos;  // what the call hands to SDL
    // Where in the source the drawn part starts.
    int source_pos;
    int len;         // as handed over; 0 draws nothing
};

// Traces: "PastTheEnd" at 250 keeps 320 - 250 = 70; "BeforeTheStart" at -30 starts 30 into the
// source and keeps 100 - 30 = 70; "WiderBefore30" keeps 400 - 30 = 370, cut to the target's 320;
// "EndingAtZero" keeps nothing.
const ClipCase kClipCases[] = {
    {"Inside", 100, 10, 10, 0, 100},
    {"PastTheEnd", 100, 250, 250, 0, 70},
    {"MostlyPastTheEnd", 100, 300, 300, 0, 20},
    {"BeforeTheStart", 100, -30, 0, 30, 70},
    {"WiderAtZero", 400, 0, 0, 0, 320},
    {"WiderBefore80", 400, -80, 0, 80, 320},
    {"WiderBefore30", 400, -30, 0, 30, 320},
    {"AtTheTargetEnd", 100, 320, 320, 0, 0},
    {"BeyondTheTargetEnd", 100, 400, 400, 0, 0},
    {"EndingAtZero", 100, -100, 0, 100, 0},
    {"EndingBeforeZero", 100, -150, 0, 150, 0},
};

void PrintTo(const ClipCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each case runs along x and along y; the other axis fits exactly.
class BlitClipped : public SurfaceTest, public testing::WithParamInterface<std::tuple<ClipCase, bool>> {};

TEST_P(BlitClipped, CutsTheSourceToTheTarget)
{
    // vertical false runs the case along x, and true along y.
    const auto &[c, vertical] = GetParam();
    const int across = 3;  // the other axis
    SurfacePtr source = vertical ? numbered_source(across, c.source_len) : numbered_source(c.source_len, across);
    SurfacePtr target = vertical ? blank_target(across, 320) : blank_target(320, across);
    int x = vertical ? 0 : c.pos;
    int y = vertical ? c.pos : 0;

    EXPECT_EQ(surface_blit_clipped(target.get(), source.get(), x, y), 0);

    ASSERT_EQ(surface_watch::blits().size(), 1u);
    const surface_watch::Blit &b = surface_watch::blits()[0];
    // SDL_Rect stores w and h as Uint16, so the expected length is converted the same way.
    Uint16 len = Uint16(c.len);
    EXPECT_EQ(vertical ? b.to.y : b.to.x, c.target_pos);
    EXPECT_EQ(vertical ? b.from.y : b.from.x, c.source_pos);
    EXPECT_EQ(vertical ? b.from.h : b.from.w, len);
    // The other axis starts at 0 and keeps its full 3.
    EXPECT_EQ(vertical ? b.to.x : b.to.y, 0);
    EXPECT_EQ(vertical ? b.from.w : b.from.h, across);

    // A length of 0 is passed on as a block of 0.
    int drawn = c.len > 0 ? c.len : 0;
    if (vertical)
        expect_block(target.get(), 0, c.target_pos, 0, c.source_pos, across, drawn);
    else
        expect_block(target.get(), c.target_pos, 0, c.source_pos, 0, drawn, across);
}

// Combine crosses every case with false and true, and the names end in AlongX or AlongY.
INSTANTIATE_TEST_SUITE_P(Cases, BlitClipped, testing::Combine(testing::ValuesIn(kClipCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ClipCase, bool>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "AlongY" : "AlongX");
                         });

// A whole source 100 by 3 placed beyond 16 bits draws nothing on a target
// 320 by 3, and wraps nowhere.
struct FarWholeCase {
    const char *name;
    // Both surface_blit_clipped and surface_blit_centered fit this signature.
    int (*blit)(SDL_Surface *, SDL_Surface *, int, int);
    int x, y;
};

// "CenteredAt65541" passes 65541 + 50, so a 100-wide source centred there starts at 65541, which
// 16 bits would wrap to 5; "ClippedBeforeMinus65536" at -65566 would wrap to -30.
const FarWholeCase kFarWholeCases[] = {
    {"ClippedAt65541", surface_blit_clipped, 65541, 0},
    {"ClippedAtIntMax", surface_blit_clipped, INT_MAX, 0},
    {"ClippedAtIntMin", surface_blit_clipped, INT_MIN, 0},
    {"ClippedBeforeMinus65536", surface_blit_clipped, -65536 - 30, 0},
    {"ClippedAtRowIntMin", surface_blit_clipped, 0, INT_MIN},
    {"CenteredAt65541", surface_blit_centered, 65541 + 50, 1},
    {"CenteredAtIntMin", surface_blit_centered, INT_MIN, 1},
    {"CenteredAtIntMax", surface_blit_centered, INT_MAX, 1},
    {"CenteredAtRowIntMin", surface_blit_centered, 50, INT_MIN},
};

void PrintTo(const FarWholeCase &c, std::ostream *os)
{
    *os << c.name;
}

class FarWholeBlit : public SurfaceTest, public testing::WithParamInterface<FarWholeCase> {};

TEST_P(FarWholeBlit, DrawsNothing)
{
    const FarWholeCase &c = GetParam();
    SurfacePtr source = numbered_source(100, 3);
    SurfacePtr target = blank_target(320, 3);
    EXPECT_EQ(c.blit(target.get(), source.get(), c.x, c.y), 0);
    // A 0 by 0 block: every pixel of the target must still be 0.
    expect_block(target.get(), 0, 0, 0, 0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FarWholeBlit, testing::ValuesIn(kFarWholeCases),
                         [](const testing::TestParamInfo<FarWholeCase> &info) { return info.param.name; });

// Far placements still go through SDL's blit, so a locked source gives a negative result rather
// than 0.
TEST_F(SurfaceTest, FarBlitStillFailsOnALockedSurface)
{
    SurfacePtr source = numbered_source(10, 10);
    SurfacePtr target = blank_target(20, 20);
    ASSERT_EQ(SDL_LockSurface(source.get()), 0);
    // Covers the part blit as well as the two whole-source blits.
    EXPECT_LT(surface_blit_part(target.get(), source.get(), 65541, 0, 0, 0, 5, 5), 0);
    EXPECT_LT(surface_blit_clipped(target.get(), source.get(), INT_MAX, 0), 0);
    EXPECT_LT(surface_blit_centered(target.get(), source.get(), INT_MIN, 5), 0);
    SDL_UnlockSurface(source.get());
}

TEST_F(SurfaceTest, BlitClippedIsNarrowedByTheClipRectangle)
{
    SurfacePtr source = numbered_source(100, 3);
    SurfacePtr target = blank_target(320, 3);
    // The clip covers columns 50 to 69, and the source placed at 10 covers columns 10 to 109.
    SDL_Rect clip = {50, 0, 20, 3};
    SDL_SetClipRect(target.get(), &clip);
    EXPECT_EQ(surface_blit_clipped(target.get(), source.get(), 10, 0), 0);
    // Only columns 50 to 69 are drawn, taken from source columns 40 to 59.
    expect_block(target.get(), 50, 0, 40, 0, 20, 3);
}

TEST_F(SurfaceTest, BlitFailsOnALockedSurface)
{
    SurfacePtr source = numbered_source(10, 10);
    SurfacePtr target = blank_target(20, 20);
    ASSERT_EQ(SDL_LockSurface(source.get()), 0);
    // SDL refuses a blit from a locked source, and both functions pass that negative result on.
    EXPECT_LT(surface_blit_clipped(target.get(), source.get(), 0, 0), 0);
    EXPECT_LT(surface_blit_centered(target.get(), source.get(), 5, 5), 0);
    SDL_UnlockSurface(source.get());
    // Nothing was drawn by either failed blit.
    expect_block(target.get(), 0, 0, 0, 0, 0, 0);
}

TEST_F(SurfaceTest, BlitCenteredPutsTheMiddleOnThePoint)
{
    SurfacePtr source = numbered_source(5, 4);
    SurfacePtr target = blank_target(20, 20);
    EXPECT_EQ(surface_blit_centered(target.get(), source.get(), 10, 10), 0);
    ASSERT_EQ(surface_watch::blits().size(), 1u);
    const surface_watch::Blit &b = surface_watch::blits()[0];
    EXPECT_TRUE(b.whole_source);
    // The corner is the point minus half the size in integer division: 10 - 5 / 2 = 8 and 10 - 4 /
    // 2 = 8.
    EXPECT_EQ(b.to.x, 8);
    EXPECT_EQ(b.to.y, 8);
    EXPECT_EQ(b.to.w, 5);
    EXPECT_EQ(b.to.h, 4);
    expect_block(target.get(), 8, 8, 0, 0, 5, 4);
    // Odd width: the middle column on the centre; even height: the first row of the lower half.
    EXPECT_EQ(at32(target.get(), 10, 10), (2u << 16 | 2u) + 1);
}

TEST_F(SurfaceTest, BlitCenteredClipsAtTheEdges)
{
    SurfacePtr source = numbered_source(6, 6);
    SurfacePtr target = blank_target(20, 20);
    // A 6 by 6 source centred at (0, 19) starts at (-3, 16). It is cut to columns 0 to 2 from
    // source column 3, and to rows 16 to 19, four rows from source row 0.
    EXPECT_EQ(surface_blit_centered(target.get(), source.get(), 0, 19), 0);
    expect_block(target.get(), 0, 16, 3, 0, 3, 4);
}

// ---- Gamma and cursor ----------------------------------------------------------

TEST_F(SurfaceTest, GammaFailurePrintsOneLine)
{
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE), nullptr);
    // SDL_SetGamma is made to fail, so exactly one error line is printed.
    fault::fail_next("SDL_SetGamma");
    EXPECT_EQ(capture_stdout([] { video_set_gamma(1.5f, 1.0f, 0.5f); }), "Error setting gamma.\n");
}

TEST_F(SurfaceTest, GammaSuccessPrintsNothing)
{
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE), nullptr);
    fault::clear();
    // The next SDL_SetGamma succeeds, so the success path is the one taken.
    gamma_fake::succeed_next();
    EXPECT_EQ(capture_stdout([] { video_set_gamma(1.5f, 1.0f, 0.5f); }), "");
    // video_set_gamma makes exactly one wrapped call.
    EXPECT_EQ(fault::calls(), std::vector<std::string>{"SDL_SetGamma"});
}

TEST_F(SurfaceTest, CursorMovesAndReportsOnlyWhileShown)
{
    ASSERT_NE(SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE), nullptr);
    // 0 hides the cursor.
    cursor_show(0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    cursor_warp(50, 60);
    // The values start as -7 and -9; cursor_get_position leaves them unchanged while the cursor is
    // hidden.
    int x = -7, y = -9;
    cursor_get_position(&x, &y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -9);

    // Any non-zero argument shows the cursor, 5 included.
    cursor_show(5);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    cursor_get_position(&x, &y);
    EXPECT_EQ(x, 0);  // the hidden warp moved nothing
    EXPECT_EQ(y, 0);
    cursor_warp(50, 60);
    cursor_get_position(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
}

// ---- Screenshots -----------------------------------------------------------------

class ScreenshotTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        // Each screenshot test works in its own temporary folder, because screenshot_save writes
        // files that the checks find by bare name in the current folder.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        // The umask is fixed, so the file mode checked later does not depend on the environment
        // that runs the tests.
        umask(022);
    }

    std::set<std::string> files() const
    {
        std::set<std::string> names;
        DIR *d = opendir(dir_.path().c_str());
        if (!d)
            return names;
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
        return names;
    }

    static std::string contents(const std::string &name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void write(const std::string &name, const std::string &text)
    {
        // The temporary stream writes the text and closes the file at the end of the statement.
        std::ofstream(name, std::ios::binary) << text;
    }

    static std::string shot(int n)
    {
        char name[32];
        // %03d gives three digits, so shot(7) is "screenshot007.bmp"; the names run from 0 to 999.
        snprintf(name, sizeof name, "screenshot%03d.bmp", n);
        return name;
    }

    // dir_ is built with the fixture, before SetUp changes into it.
    TempDir dir_{"vantrel-shots"};
};

struct NameCase {
    const char *name;
    std::vector<int> present;
    int expected;
};

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int n = from; n <= to; ++n)
        v.push_back(n);
    return v;
}

// The save takes the lowest free number, not one past the highest: with {1} present it takes 0,
// and with {0, 1, 3} it takes 2.
const NameCase kNameCases[] = {
    {"EmptyFolder", {}, 0},
    {"AfterTwo", {0, 1}, 2},
    {"GapAtTheStart", {1}, 0},
    {"GapInTheMiddle", {0, 1, 3}, 2},
    {"AfterTheFirstTen", range(0, 9), 10},
    {"AfterTheFirstHundred", range(0, 99), 100},
    {"LastName", range(0, 998), 999},
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScreenshotName : public ScreenshotTest, public testing::WithParamInterface<NameCase> {};

TEST_P(ScreenshotName, FirstFreeNameAndNothingWrittenOver)
{
    const NameCase &c = GetParam();
    std::set<std::string> expected_files;
    for (int n : c.present) {
        // Each existing file holds its own text, so any overwrite shows.
        write(shot(n), "keep " + std::to_string(n));
        expected_files.insert(shot(n));
    }
    SurfacePtr s = numbered_source(8, 4);

    EXPECT_EQ(screenshot_save(s.get()), 0) << SDL_GetError();

    expected_files.insert(shot(c.expected));
    EXPECT_EQ(files(), expected_files);
    // "BM" is the signature at the start of a BMP file.
    EXPECT_EQ(contents(shot(c.expected)).substr(0, 2), "BM");
    for (int n : c.present)
        ASSERT_EQ(contents(shot(n)), "keep " + std::to_string(n));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenshotName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase> &info) { return info.param.name; });

TEST_F(ScreenshotTest, AllNamesTakenWritesNothing)
{
    for (int n = 0; n < 1000; ++n)
        write(shot(n), "keep");
    SurfacePtr s = numbered_source(8, 4);
    // With all 1000 names taken, the save returns -1 and changes no file.
    EXPECT_EQ(screenshot_save(s.get()), -1);
    EXPECT_EQ(files().size(), 1000u);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(contents(shot(n)), "keep") << shot(n);
}

TEST_F(ScreenshotTest, SavedFileReloadsToTheSamePixels)
{
    SurfacePtr s = make_surface(13, 7, 3);  // BMP's own 24-bit layout, an odd width for the row padding
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            surface_put_pixel(s.get(), x, y, Uint32(y * 0x10305 + x * 0x20101));

    ASSERT_EQ(screenshot_save(s.get()), 0) << SDL_GetError();
    struct stat st;
    ASSERT_EQ(stat("screenshot000.bmp", &st), 0);
    // 0644 is the mode the file gets under the umask of 022 set in SetUp.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    SurfacePtr loaded(SDL_LoadBMP("screenshot000.bmp"), SDL_FreeSurface);
    ASSERT_TRUE(loaded) << SDL_GetError();
    ASSERT_EQ(loaded->w, 13);
    ASSERT_EQ(loaded->h, 7);
    // The reloaded surface keeps 3 bytes per pixel, so pixel values can be compared directly.
    ASSERT_EQ(loaded->format->BytesPerPixel, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(surface_get_pixel(loaded.get(), x, y), surface_get_pixel(s.get(), x, y))
                << "(" << x << ", " << y << ")";
}

TEST_F(ScreenshotTest, ScreenSavesAsItsColours)
{
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    ASSERT_NE(screen, nullptr);
    // A null rectangle fills the whole screen.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    surface_put_pixel(screen, 5, 6, SDL_MapRGB(screen->format, 255, 0, 0));
    surface_put_pixel(screen, 319, 239, SDL_MapRGB(screen->format, 0, 255, 255));
    ASSERT_EQ(screenshot_save(screen), 0) << SDL_GetError();

    SurfacePtr loaded(SDL_LoadBMP("screenshot000.bmp"), SDL_FreeSurface);
    ASSERT_TRUE(loaded) << SDL_GetError();
    // Each reloaded colour maps back to the screen's own pixel value.
    for (auto [x, y] : {std::pair{5, 6}, {319, 239}, {6, 6}}) {
        Uint8 r, g, b;
        SDL_GetRGB(surface_get_pixel(loaded.get(), x, y), loaded->format, &r, &g, &b);
        // The reloaded format can differ from the screen's, so each colour is mapped back into the
        // screen's format before comparing.
        EXPECT_EQ(SDL_MapRGB(screen->format, r, g, b), surface_get_pixel(screen, x, y)) << "(" << x << ", " << y << ")";
    }
}

TEST_F(ScreenshotTest, EarlierErrorTextDoesNotFailTheSave)
{
    SurfacePtr s = numbered_source(4, 4);
    // Stale error text in SDL must not make screenshot_save report a failure; the save still
    // returns 0.
    SDL_SetError("left over from an earlier call");
    EXPECT_EQ(screenshot_save(s.get()), 0);
    EXPECT_EQ(contents("screenshot000.bmp").substr(0, 2), "BM");
}

// A save that fails takes away the file that the call created, and only that.
struct FailedSaveCase {
    const char *name;
    // arm sets up the file fault before the save.
    void (*arm)();
};

const FailedSaveCase kFailedSaves[] = {
    {"FileDoesNotOpen", file_faults::fail_next_open},
    {"DiskFullAfterTheHeader", [] { file_faults::fill_next_file_after(100); }},
};

void PrintTo(const FailedSaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedSave : public ScreenshotTest, public testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, ReturnsMinusOneAndRemovesOnlyItsOwnFile)
{
    SurfacePtr s = numbered_source(40, 20);  // more rows than the header's room
    // With shot(0) taken, the failing save uses shot(1).
    write(shot(0), "keep");

    GetParam().arm();
    EXPECT_EQ(screenshot_save(s.get()), -1);
    // Only shot(0) remains: the failed shot(1) is removed, and shot(0) is untouched.
    EXPECT_EQ(files(), std::set<std::string>{shot(0)});
    EXPECT_EQ(contents(shot(0)), "keep");

    // The name is free again for the next save.
    EXPECT_EQ(screenshot_save(s.get()), 0) << SDL_GetError();
    EXPECT_EQ(files(), (std::set<std::string>{shot(0), shot(1)}));
    EXPECT_EQ(contents(shot(1)).substr(0, 2), "BM");
}

TEST_F(ScreenshotTest, FailedSaveLeavesAFileThatTookItsNameMeanwhile)
{
    SurfacePtr s = numbered_source(40, 20);
    // The save fills after 100 bytes, while it is writing to shot(0).
    file_faults::fill_next_file_after(100);
    // At that point the half-written file is replaced under its own name by another file, and the
    // half-written one is left with ".moved" added to its name.
    file_faults::replace_file_when_full("another program's file");
    EXPECT_EQ(screenshot_save(s.get()), -1);
    EXPECT_EQ(contents(shot(0)), "another program's file");
    // The failed save removes neither file: the file now under shot(0) keeps its text, and the
    // moved file also stays.
    EXPECT_EQ(files(), (std::set<std::string>{shot(0), shot(0) + ".moved"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedSave, testing::ValuesIn(kFailedSaves),
                         [](const testing::TestParamInfo<FailedSaveCase> &info) { return info.param.name; });

} // namespace
