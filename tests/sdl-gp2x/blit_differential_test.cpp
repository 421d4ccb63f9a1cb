// blit_differential_test.cpp - thousands of random fills, blits, CPU writes
// and flips, made with the same SDL calls on hardware surfaces (the GP2X
// driver and the model's blitter) and on identical software surfaces; after
// locking, every pixel must be equal and the model must have counted no
// violation.
#include "driver_fixture.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DifferentialCase {
    const char *name;
    unsigned seed;
    int bpp;
    int operations;
};

// A surface in video memory and its software twin.
struct Twin {
    SDL_Surface *hw;
    SDL_Surface *sw;
};

const Uint32 COLOURS_16[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xF81F, 0x1234, 0xABCD};
const Uint32 COLOURS_8[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x80, 0xFE, 0xFF};

class DifferentialTest : public DriverTest, public testing::WithParamInterface<DifferentialCase> {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        const DifferentialCase &c = GetParam();
        random.seed(c.seed);
        bpp = c.bpp;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen = SDL_SetVideoMode(320, 240, bpp, SDL_HWSURFACE | SDL_DOUBLEBUF);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        front = software_like(screen);
        twins.push_back({screen, software_like(screen)});
        // Widths whose lines are and are not whole words of pixels, down to
        // lines of a few pixels, shorter than most rectangles.
        const int sizes[][2] = {{64, 48}, {100, 30}, {37, 20}, {13, 64}, {3, 40}};
        for (const auto &size : sizes) {
            SDL_Surface *hw = SDL_CreateRGBSurface(SDL_HWSURFACE, size[0], size[1], bpp, 0, 0, 0, 0);
            ASSERT_NE(hw, nullptr);
            ASSERT_TRUE(hw->flags & SDL_HWSURFACE) << SDL_GetError();
            twins.push_back({hw, software_like(hw)});
        }
        SDL_LockSurface(screen);
        scribble(gp2x_hw()->page[gp2x_hw()->current_page], front, 0, 0, screen->w, screen->h);
        SDL_UnlockSurface(screen);
        for (const Twin &t : twins)
            cpu_write(t, 0, 0, t.hw->w, t.hw->h);
    }
    void TearDown() override
    {
        for (size_t i = 1; i < twins.size(); ++i)
            SDL_FreeSurface(twins[i].hw);
        for (const Twin &t : twins)
            SDL_FreeSurface(t.sw);
        SDL_FreeSurface(front);
        DriverTest::TearDown();
    }

    // A software surface of the same size and format, with the screen's
    // palette: SDL takes every surface in video memory to share it.
    SDL_Surface *software_like(SDL_Surface *hw)
    {
        const SDL_PixelFormat *f = hw->format;
        SDL_Surface *sw = SDL_CreateRGBSurface(SDL_SWSURFACE, hw->w, hw->h, f->BitsPerPixel, f->Rmask, f->Gmask,
                                               f->Bmask, f->Amask);
        const SDL_Palette *palette = screen->format->palette;
        if (sw && palette)
            SDL_SetColors(sw, palette->colors, 0, palette->ncolors);
        return sw;
    }

    Uint32 colour()
    {
        std::uniform_int_distribution<int> pick(0, 7);
        return bpp == 16 ? COLOURS_16[pick(random)] : COLOURS_8[pick(random)];
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Random colours into a rectangle of `pixels` (laid out as `sw`) and of sw.
    void scribble(void *pixels, SDL_Surface *sw, int x, int y, int w, int h)
    {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col) {
                Uint32 c = colour();
                for (void *base : {pixels, sw->pixels}) {
                    Uint8 *p = static_cast<Uint8 *>(base) + row * sw->pitch + col * (bpp / 8);
                    if (bpp == 16)
                        *reinterpret_cast<Uint16 *>(p) = Uint16(c);
                    else
                        *p = Uint8(c);
                }
            }
    }
    void cpu_write(const Twin &t, int x, int y, int w, int h)
    {
        SDL_LockSurface(t.hw);
        scribble(t.hw->pixels, t.sw, x, y, w, h);
        SDL_UnlockSurface(t.hw);
    }

    // A rectangle that may hang over any edge of a w x h surface.
    SDL_Rect any_rect(int w, int h)
    {
        SDL_Rect r;
        r.x = Sint16(between(-8, w));
        r.y = Sint16(between(-8, h));
        r.w = Uint16(between(0, std::min(w, 72)));
        r.h = Uint16(between(0, std::min(h, 72)));
        return r;
    }

    void fill()
    {
        const Twin &t = twins[between(0, int(twins.size()) - 1)];
        Uint32 c = colour();
        if (between(0, 19) == 0) {
            ASSERT_EQ(SDL_FillRect(t.hw, nullptr, c), 0);
            ASSERT_EQ(SDL_FillRect(t.sw, nullptr, c), 0);
            return;
        }
        SDL_Rect r = any_rect(t.hw->w, t.hw->h), r2 = r;
        ASSERT_EQ(SDL_FillRect(t.hw, &r, c), 0) << SDL_GetError();
        ASSERT_EQ(SDL_FillRect(t.sw, &r2, c), 0);
    }

    void blit()
    {
        const Twin &src = twins[between(0, int(twins.size()) - 1)];
        const Twin &dst = between(0, 3) == 0 ? src : twins[between(0, int(twins.size()) - 1)];
        SDL_Rect s = any_rect(src.hw->w, src.hw->h);
        SDL_Rect d = {Sint16(between(-8, dst.hw->w)), Sint16(between(-8, dst.hw->h)), 0, 0};
        if (src.hw == dst.hw && between(0, 1) == 0) {
            // A short move: the rectangles overlap.
            d.x = Sint16(s.x + between(-6, 6));
            d.y = Sint16(s.y + between(-6, 6));
        }
        bool keyed = between(0, 2) == 0;
        // SDL's keyed software blitters always run forwards, so a keyed blit
        // onto its own overlapping source has no software twin to compare with.
        if (keyed && src.hw == dst.hw && overlap(s, d))
            keyed = false;
        Uint32 key = colour();
        for (SDL_Surface *surface : {src.hw, src.sw})
            ASSERT_EQ(SDL_SetColorKey(surface, keyed ? SDL_SRCCOLORKEY : 0, key), 0);
        SDL_Rect s2 = s, d2 = d;
        ASSERT_EQ(SDL_BlitSurface(src.hw, &s, dst.hw, &d), 0) << SDL_GetError();
        ASSERT_EQ(SDL_BlitSurface(src.sw, &s2, dst.sw, &d2), 0);
        if (src.hw->flags & SDL_HWACCEL)
            ++hardware_blits;
    }

    static bool overlap(const SDL_Rect &s, const SDL_Rect &d)
    {
        return d.x < s.x + s.w && s.x < d.x + s.w && d.y < s.y + s.h && s.y < d.y + s.h;
    }

    void flip()
    {
        ASSERT_EQ(SDL_Flip(screen), 0);
        std::swap(twins[0].sw, front);
    }

    // The first pixel where the pixels differ from the twin's, or "".
    std::string difference(const Uint8 *pixels, const SDL_Surface *sw, const char *what)
    {
        int line = sw->w * (bpp / 8);
        for (int y = 0; y < sw->h; ++y) {
            const Uint8 *a = pixels + y * sw->pitch;
            const Uint8 *b = static_cast<const Uint8 *>(sw->pixels) + y * sw->pitch;
            for (int i = 0; i < line; ++i)
                if (a[i] != b[i]) {
                    std::ostringstream out;
                    out << what << ": byte " << i << " of line " << y << " is 0x" << std::hex << int(a[i])
                        << ", software 0x" << int(b[i]);
                    return out.str();
                }
        }
        return "";
    }

    void compare(int done)
    {
        for (size_t k = 0; k < twins.size(); ++k) {
            const Twin &t = twins[k];
            ASSERT_EQ(SDL_LockSurface(t.hw), 0);
            std::string what = k == 0 ? "screen's back page" : "surface " + std::to_string(k);
            std::string diff = difference(static_cast<Uint8 *>(t.hw->pixels), t.sw, what.c_str());
            if (k == 0 && diff.empty())
                diff = difference(gp2x_hw()->page[gp2x_hw()->current_page], front, "screen's front page");
            SDL_UnlockSurface(t.hw);
            ASSERT_EQ(diff, "") << "after " << done << " operations";
        }
    }

    std::mt19937 random;
    int bpp = 16;
    SDL_Surface *screen = nullptr;
    SDL_Surface *front = nullptr; // twin of the page that the display shows
    std::vector<Twin> twins;      // twins[0]: the screen (its back page)
    int hardware_blits = 0;
};

TEST_P(DifferentialTest, HardwareAndSoftwareSurfacesEndEqual)
{
    const DifferentialCase &c = GetParam();
    for (int done = 0; done < c.operations; ++done) {
        int pick = between(0, 99);
        if (pick < 35) {
            fill();
        } else if (pick < 94) {
            blit();
        } else if (pick < 98) {
            const Twin &t = twins[between(0, int(twins.size()) - 1)];
            int x = between(0, t.hw->w - 1), y = between(0, t.hw->h - 1);
            cpu_write(t, x, y, between(1, t.hw->w - x), between(1, std::min(8, t.hw->h - y)));
        } else {
            flip();
        }
        if (HasFatalFailure())
            return;
        if ((done + 1) % 250 == 0)
            compare(done + 1);
        if (HasFatalFailure())
            return;
    }
    compare(c.operations);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    EXPECT_GT(hardware_blits, c.operations / 4) << "most blits went through the blitter";
}

const DifferentialCase CASES[] = {
    {"bits16_seed1", 1, 16, 1500},
    {"bits16_seed2", 2, 16, 1500},
    {"bits16_seed3", 3, 16, 1500},
    {"bits8_seed4", 4, 8, 1000},
    {"bits8_seed5", 5, 8, 1000},
};
INSTANTIATE_TEST_SUITE_P(Driver, DifferentialTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<DifferentialCase> &i) { return std::string(i.param.name); });

} // namespace
