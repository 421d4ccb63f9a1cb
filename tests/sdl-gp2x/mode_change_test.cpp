// mode_change_test.cpp - mode sets after the first and the video's shut-down
// while hardware surfaces live: no mode set posts a resize event, and every
// surface left in video memory keeps its picture in system memory, where
// SDL's software paths fill, blit, lock and free it without the driver.
#include "driver_fixture.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace mmsp2;

namespace {

constexpr Uint32 DOUBLE = SDL_HWSURFACE | SDL_DOUBLEBUF;

int resize_events()
{
    SDL_PumpEvents();
    SDL_Event events[8];
    return SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_VIDEORESIZEMASK);
}

bool in_video_memory(const SDL_Surface *s)
{
    const SDL_PrivateVideoData *hw = gp2x_hw();
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
    return hw && p >= hw->vmem && p < hw->vmem + VIDEO_MEMORY_SIZE;
}

// The pixel value at (x, y) of a 16-bit or 8-bit surface, read under a lock.
Uint32 pixel(SDL_Surface *s, int x, int y)
{
    EXPECT_EQ(SDL_LockSurface(s), 0);
    const Uint8 *line = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
    Uint32 value = s->format->BytesPerPixel == 2 ? reinterpret_cast<const Uint16 *>(line)[x] : line[x];
    SDL_UnlockSurface(s);
    return value;
}

void write_pixel(SDL_Surface *s, int x, int y, Uint16 value)
{
    ASSERT_EQ(SDL_LockSurface(s), 0);
    reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(s->pixels) + y * s->pitch)[x] = value;
    SDL_UnlockSurface(s);
}

class ModeChangeTest : public SurfaceTest {
protected:
    void open(int w, int h, int bpp, Uint32 flags)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(w, h, bpp, flags);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
    }
    // A surface in video memory, in the screen's format.
    SDL_Surface *hw_surface(int w, int h)
    {
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, 16, 0, 0, 0, 0);
        EXPECT_TRUE(s && in_video_memory(s) && (s->flags & SDL_HWSURFACE)) << SDL_GetError();
        if (s)
            surfaces.push_back(s);
        return s;
    }
    void free_surface(SDL_Surface *s)
    {
        for (auto i = surfaces.begin(); i != surfaces.end(); ++i)
            if (*i == s) {
                surfaces.erase(i);
                break;
            }
        SDL_FreeSurface(s);
    }
};

void expect_in_system_memory(const SDL_Surface *s)
{
    EXPECT_EQ(s->flags & (SDL_HWSURFACE | SDL_HWACCEL), 0u);
    EXPECT_EQ(s->hwdata, nullptr);
    EXPECT_NE(s->pixels, nullptr);
    EXPECT_FALSE(in_video_memory(s));
}

TEST_F(ModeChangeTest, NoModeSetPostsAResizeEvent)
{
    open(320, 240, 16, DOUBLE);
    EXPECT_EQ(resize_events(), 0) << "first mode set";
    ASSERT_NE(SDL_SetVideoMode(640, 480, 16, SDL_HWSURFACE), nullptr) << SDL_GetError();
    EXPECT_EQ(resize_events(), 0) << "second mode set";
    EXPECT_EQ(gp2x_device()->screen, SDL_GetVideoSurface());
}

// The mode a surface outlives; each lays video memory out anew over the
// surface's old block.
struct SecondMode {
    const char *name;
    int w, h, bpp;
    Uint32 flags;
};

void PrintTo(const SecondMode &m, std::ostream *out) { *out << m.name; }

class KeptSurfaceTest : public ModeChangeTest, public testing::WithParamInterface<SecondMode> {};

TEST_P(KeptSurfaceTest, KeepsItsPictureAndServesEveryCallInSystemMemory)
{
    const SecondMode &m = GetParam();
    open(320, 240, 16, DOUBLE);
    SDL_Surface *kept = hw_surface(64, 32);
    SDL_Surface *source = hw_surface(16, 16);
    // Its picture: a software-drawn pixel, a hardware fill, and a hardware
    // blit from another surface, so that blit maps into it and from it exist.
    write_pixel(kept, 0, 0, 0x0001);
    SDL_Rect left = {0, 8, 32, 24};
    ASSERT_EQ(SDL_FillRect(kept, &left, 0xF800), 0);
    ASSERT_EQ(SDL_FillRect(source, nullptr, 0x07E0), 0);
    SDL_Rect at = {40, 8, 0, 0};
    ASSERT_EQ(SDL_BlitSurface(source, nullptr, kept, &at), 0);
    ASSERT_TRUE(source->flags & SDL_HWACCEL);
    ASSERT_EQ(SDL_BlitSurface(kept, nullptr, screen, nullptr), 0);
    ASSERT_TRUE(kept->flags & SDL_HWACCEL);

    screen = SDL_SetVideoMode(m.w, m.h, m.bpp, m.flags);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    EXPECT_EQ(GP2X_CheckBuckets(gp2x_device()), nullptr);
    expect_in_system_memory(kept);
    expect_in_system_memory(source);
    EXPECT_EQ(pixel(kept, 0, 0), 0x0001u);
    EXPECT_EQ(pixel(kept, 31, 31), 0xF800u);
    EXPECT_EQ(pixel(kept, 40, 8), 0x07E0u);
    EXPECT_EQ(pixel(kept, 63, 0), 0u);

    // A surface of the new mode beside them must see none of their changes.
    SDL_Surface *fresh = SDL_CreateRGBSurface(SDL_HWSURFACE, 64, 32, m.bpp, 0, 0, 0, 0);
    ASSERT_TRUE(fresh && in_video_memory(fresh));
    surfaces.push_back(fresh);
    if (SDL_Palette *palette = screen->format->palette) // SDL gives a new 8-bit surface a black one
        SDL_SetPalette(fresh, SDL_LOGPAL, palette->colors, 0, palette->ncolors);
    ASSERT_EQ(SDL_FillRect(fresh, nullptr, 0), 0);

    SDL_Rect corner = {60, 28, 4, 4};
    ASSERT_EQ(SDL_FillRect(kept, &corner, 0x001F), 0);
    EXPECT_EQ(pixel(kept, 63, 31), 0x001Fu);
    ASSERT_EQ(SDL_BlitSurface(source, nullptr, kept, nullptr), 0);
    EXPECT_EQ(pixel(kept, 0, 0), 0x07E0u);
    EXPECT_EQ(pixel(fresh, 0, 0), 0u);
    ASSERT_EQ(SDL_BlitSurface(kept, nullptr, screen, nullptr), 0);
    ASSERT_EQ(SDL_BlitSurface(kept, nullptr, fresh, nullptr), 0);
    EXPECT_NE(pixel(fresh, 0, 0), 0u) << "the kept picture reaches the new mode's surfaces";
    SDL_Rect top = {0, 0, 64, 32};
    ASSERT_EQ(SDL_FillRect(screen, &top, 0), 0);
    ASSERT_EQ(SDL_BlitSurface(screen, &top, kept, nullptr), 0);
    EXPECT_EQ(pixel(kept, 0, 0), 0u);
    ASSERT_EQ(SDL_BlitSurface(fresh, nullptr, kept, nullptr), 0);
    EXPECT_NE(pixel(kept, 0, 0), 0u);

    free_surface(kept);
    free_surface(source);
    EXPECT_EQ(GP2X_CheckBuckets(gp2x_device()), nullptr);
}

const SecondMode SECOND_MODES[] = {
    {"LargerSingleBuffered", 640, 480, 16, SDL_HWSURFACE},
    {"SameDoubleBuffered", 320, 240, 16, DOUBLE},
    {"EightBits", 320, 240, 8, DOUBLE},
};
INSTANTIATE_TEST_SUITE_P(Modes, KeptSurfaceTest, testing::ValuesIn(SECOND_MODES),
                         [](const testing::TestParamInfo<SecondMode> &i) { return std::string(i.param.name); });

TEST_F(ModeChangeTest, AFillStillRunningAtTheModeSetIsInTheKeptPicture)
{
    open(320, 240, 16, DOUBLE);
    SDL_Surface *kept = hw_surface(32, 32);
    ASSERT_EQ(SDL_FillRect(kept, nullptr, 0), 0);
    write_pixel(kept, 0, 0, 0); // waits for the fill
    mmsp2_blitter_hold(1);
    ASSERT_EQ(SDL_FillRect(kept, nullptr, 0xBEEF), 0);
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mmsp2_blitter_hold(0);
    });
    screen = SDL_SetVideoMode(320, 240, 16, DOUBLE);
    releaser.join();
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    expect_in_system_memory(kept);
    EXPECT_EQ(pixel(kept, 0, 0), 0xBEEFu);
    EXPECT_EQ(pixel(kept, 31, 31), 0xBEEFu);
}

TEST_F(ModeChangeTest, AnRleEncodedSurfaceIsKeptPlainAndKeysAsBefore)
{
    open(320, 240, 16, DOUBLE);
    SDL_Surface *kept = hw_surface(16, 16);
    ASSERT_EQ(SDL_FillRect(kept, nullptr, 0xF800), 0);
    SDL_Rect left = {0, 0, 8, 16};
    ASSERT_EQ(SDL_FillRect(kept, &left, 0x001F), 0);
    ASSERT_EQ(SDL_SetColorKey(kept, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0x001F), 0);
    // A blit into system memory encodes it; SDL keeps the plain pixels of a
    // surface in video memory beside the encoded copy.
    SDL_Surface *target = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(SDL_BlitSurface(kept, nullptr, target, nullptr), 0);
    ASSERT_TRUE(kept->flags & SDL_RLEACCEL);

    screen = SDL_SetVideoMode(320, 240, 16, DOUBLE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    expect_in_system_memory(kept);
    EXPECT_EQ(kept->flags & SDL_RLEACCEL, 0u);
    EXPECT_EQ(pixel(kept, 0, 0), 0x001Fu);
    ASSERT_EQ(SDL_FillRect(target, nullptr, 0x07E0), 0);
    ASSERT_EQ(SDL_BlitSurface(kept, nullptr, target, nullptr), 0);
    EXPECT_EQ(pixel(target, 0, 0), 0x07E0u) << "the key is transparent";
    EXPECT_EQ(pixel(target, 15, 15), 0xF800u);
    SDL_FreeSurface(target);
}

TEST_F(ModeChangeTest, ASurfaceOutlivesTheVideoWithItsPicture)
{
    open(320, 240, 16, DOUBLE);
    SDL_Surface *kept = hw_surface(32, 32);
    ASSERT_EQ(SDL_FillRect(kept, nullptr, 0x1234), 0);
    surfaces.clear();
    SDL_Quit();
    ASSERT_EQ(gp2x_device(), nullptr);
    EXPECT_EQ(mmsp2_mappings(VIDEO_MEMORY_BASE), 0);
    EXPECT_EQ(kept->flags & SDL_HWSURFACE, 0u);
    EXPECT_EQ(kept->hwdata, nullptr);
    EXPECT_EQ(pixel(kept, 31, 31), 0x1234u);
    SDL_FreeSurface(kept);
}

} // namespace
