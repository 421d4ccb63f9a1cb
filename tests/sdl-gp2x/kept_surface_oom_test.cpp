// kept_surface_oom_test.cpp - a hardware surface that outlives its video
// memory (a later mode set, the video's shut-down) while system memory for
// its picture cannot be had: it is left empty, 0x0 with no pixels, SDL's
// error says "Out of memory", and every call on it stays harmless.
//
// SDL_malloc is malloc inside libSDL, so this program's own malloc stands in
// for the C library's (or, under AddressSanitizer, for the sanitizer's) in
// the whole process and fails the one allocation of the size it is armed
// with.
#include "driver_fixture.h"

#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <string>

extern "C" {
#ifdef __SANITIZE_ADDRESS__
void *__interceptor_malloc(size_t size);
#define real_malloc __interceptor_malloc
#else
void *__libc_malloc(size_t size);
#define real_malloc __libc_malloc
#endif
}

namespace {

// The size of the next allocation to fail; 0 when none is armed.
std::atomic<size_t> failing_size{0};

} // namespace

// Not instrumented: the sanitizer's own start-up allocates through it before
// its shadow memory exists.
extern "C" __attribute__((no_sanitize_address)) void *malloc(size_t size)
{
    size_t armed = size;
    if (size != 0 && failing_size.compare_exchange_strong(armed, 0)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real_malloc(size);
}

namespace {

using namespace mmsp2;

constexpr Uint32 DOUBLE = SDL_HWSURFACE | SDL_DOUBLEBUF;

// A surface whose picture takes a size that nothing else in a mode set or a
// shut-down asks for: 37 pixels of 16 bits make lines of 76 bytes.
constexpr int STARVED_W = 37, STARVED_H = 29;
constexpr size_t STARVED_BYTES = 76 * STARVED_H;

Uint16 pixel(SDL_Surface *s, int x, int y)
{
    EXPECT_EQ(SDL_LockSurface(s), 0);
    Uint16 value = reinterpret_cast<const Uint16 *>(static_cast<const Uint8 *>(s->pixels) + y * s->pitch)[x];
    SDL_UnlockSurface(s);
    return value;
}

// Where the surface's video memory goes: a mode set, or SDL_Quit.
enum class Loss { mode_set, video_quit };

struct LossCase {
    const char *name;
    Loss loss;
};

void PrintTo(const LossCase &c, std::ostream *os) { *os << c.name; }

class StarvedSurfaceTest : public SurfaceTest, public testing::WithParamInterface<LossCase> {
protected:
    SDL_Surface *hw_surface(int w, int h, Uint16 colour)
    {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, 16, 0, 0, 0, 0);
        EXPECT_TRUE(s && (s->flags & SDL_HWSURFACE)) << SDL_GetError();
        if (s) {
            surfaces.push_back(s);
            EXPECT_EQ(SDL_FillRect(s, nullptr, colour), 0);
        }
        return s;
    }

    void TearDown() override
    {
        failing_size = 0;
        SurfaceTest::TearDown();
    }
};

TEST_P(StarvedSurfaceTest, IsLeftEmptyWithTheOutOfMemoryError)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screen = SDL_SetVideoMode(320, 240, 16, DOUBLE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    SDL_Surface *starved = hw_surface(STARVED_W, STARVED_H, 0xF800);
    SDL_Surface *kept = hw_surface(32, 16, 0x07E0);
    ASSERT_TRUE(starved && kept);
    ASSERT_EQ(starved->pitch * starved->h, int(STARVED_BYTES));

    failing_size = STARVED_BYTES;
    SDL_ClearError();
    if (GetParam().loss == Loss::mode_set) {
        screen = SDL_SetVideoMode(320, 240, 16, DOUBLE);
        ASSERT_NE(screen, nullptr) << "the mode set goes on";
        const char *broken = GP2X_CheckBuckets(gp2x_device());
        EXPECT_EQ(broken, nullptr) << broken;
    } else {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        screen = nullptr;
        ASSERT_EQ(gp2x_device(), nullptr);
    }
    EXPECT_EQ(failing_size.load(), 0u) << "the picture's allocation was not asked for";
    EXPECT_STREQ(SDL_GetError(), "Out of memory");

    EXPECT_EQ(starved->w, 0);
    EXPECT_EQ(starved->h, 0);
    EXPECT_EQ(starved->pixels, nullptr);
    EXPECT_EQ(starved->hwdata, nullptr);
    EXPECT_EQ(starved->flags & (SDL_HWSURFACE | SDL_HWACCEL), 0u);
    EXPECT_EQ(starved->clip_rect.w, 0);
    EXPECT_EQ(starved->clip_rect.h, 0);
    // Nothing draws into it or out of it.
    EXPECT_EQ(SDL_FillRect(starved, nullptr, 0x001F), 0);
    EXPECT_EQ(SDL_BlitSurface(kept, nullptr, starved, nullptr), 0);
    EXPECT_EQ(SDL_BlitSurface(starved, nullptr, kept, nullptr), 0);
    // The other surface, whose picture had its memory, keeps it.
    EXPECT_EQ(kept->flags & SDL_HWSURFACE, 0u);
    EXPECT_EQ(pixel(kept, 0, 0), 0x07E0);
    EXPECT_EQ(pixel(kept, 31, 15), 0x07E0);
}

const LossCase LOSSES[] = {
    {"AtTheNextModeSet", Loss::mode_set},
    {"AtTheVideosShutDown", Loss::video_quit},
};
INSTANTIATE_TEST_SUITE_P(Losses, StarvedSurfaceTest, testing::ValuesIn(LOSSES),
                         [](const testing::TestParamInfo<LossCase> &i) { return std::string(i.param.name); });

} // namespace
