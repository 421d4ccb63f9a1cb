// display_scene_test.cpp - the display shows what software rendering draws: a
// scene of fills, colour-keyed hardware blits, SDL_gfx shapes and text, drawn
// on the GP2X screen and shown by a flip, equals, in the model's PNG, the same
// scene drawn on a software surface, pixel for pixel; at 16 bits and at 8
// bits through the palette.
#include "driver_fixture.h"
#include "png_file.h"
#include "temp_dir.h"

#include <string>

// Debian's SDL_gfx and SDL_ttf, over this SDL's headers.
extern "C" {
#include <SDL/SDL_gfxPrimitives.h>
#include <SDL/SDL_ttf.h>
}

namespace {

// Debian's fonts-dejavu-core (tools/packages).
const char *const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// SDL_MapRGB goes through the surface's format, so at 16 bits this returns the packed pixel and at
// 8 bits the index of the nearest colour in the palette.
Uint32 rgb(SDL_Surface *s, Uint8 r, Uint8 g, Uint8 b)
{
    return SDL_MapRGB(s->format, r, g, b);
}

// A 40x40 sprite in the target's format: a key-coloured field around a green
// square, keyed on that field. `flags` places it in video memory or not.
SDL_Surface *make_sprite(SDL_Surface *target, Uint32 flags)
{
    SDL_PixelFormat *f = target->format;
    // The sprite takes the target's depth and colour masks with no alpha mask, so sprite and
    // target share one pixel layout.
    SDL_Surface *s = SDL_CreateRGBSurface(flags, 40, 40, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
    if (!s)
        return nullptr;
    // At 8 bits the sprite gets the target's palette. Indices mapped through the target below then
    // name the same colours on both surfaces.
    if (f->palette)
        SDL_SetColors(s, f->palette->colors, 0, f->palette->ncolors);
    // The key is mapped through the target, so at 8 bits it is an index into the shared palette,
    // not an RGB triple.
    Uint32 key = rgb(target, 255, 0, 255);
    SDL_FillRect(s, nullptr, key);
    SDL_Rect inner = {10, 10, 20, 20};
    SDL_FillRect(s, &inner, rgb(target, 0, 160, 0));
    // A 3x3 blue dot sits in the keyed border, outside the green square. The blit at x -10 clips
    // it away, and the part blit at (5,5) does not reach it.
    SDL_Rect dot = {1, 33, 3, 3};
    SDL_FillRect(s, &dot, rgb(target, 0, 0, 255));
    // With SDL_SRCCOLORKEY set, pixels equal to `key` are skipped when the sprite is blitted.
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
    return s;
}

// Takes the rendered text surface and frees it once it is blitted. A null render fails the case
// with SDL_ttf's error, and ASSERT_NE returns before the blit.
void blit_text(SDL_Surface *target, SDL_Surface *text, Sint16 x, Sint16 y)
{
    ASSERT_NE(text, nullptr) << TTF_GetError();
    // SDL_BlitSurface reads only x and y of the destination rectangle, so the zero width and
    // height do no harm.
    SDL_Rect at = {x, y, 0, 0};
    SDL_BlitSurface(text, nullptr, target, &at);
    SDL_FreeSurface(text);
}

// Both surfaces get the same calls in the same order. Later shapes cover or blend with earlier
// pixels, so the order is part of the scene.
void draw_scene(SDL_Surface *target, SDL_Surface *sprite, TTF_Font *font)
{
    SDL_FillRect(target, nullptr, rgb(target, 255, 255, 255));
    // Odd sizes and a single pixel, so fills that are not aligned or not a whole word wide are
    // compared too.
    SDL_Rect fills[] = {{10, 10, 100, 50}, {3, 200, 77, 13}, {151, 7, 1, 1}};
    SDL_FillRect(target, &fills[0], rgb(target, 0, 128, 255));
    SDL_FillRect(target, &fills[1], rgb(target, 200, 40, 0));
    SDL_FillRect(target, &fills[2], rgb(target, 0, 0, 0));

    // Colour-keyed blits, whole and in part, at even and odd positions.
    SDL_Rect at[] = {{101, 70, 0, 0}, {250, 21, 0, 0}, {-10, 150, 0, 0}};
    // SDL_BlitSurface writes the clipped rectangle back into `d`. The blit at x -10 lands only its
    // 30 right-hand columns, at x 0.
    for (SDL_Rect &d : at)
        SDL_BlitSurface(sprite, nullptr, target, &d);
    // A 21x30 source area from (5,5): odd width, starting in the keyed border and covering part of
    // the green square.
    SDL_Rect part = {5, 5, 21, 30}, to = {203, 180, 0, 0};
    SDL_BlitSurface(sprite, &part, target, &to);

    // SDL_gfx colours are 0xRRGGBBAA. Alphas below 0xFF blend with the pixels already drawn.
    filledCircleColor(target, 160, 120, 30, 0xFF000080);
    aalineColor(target, 0, 0, 319, 239, 0x000000FF);
    boxColor(target, 200, 150, 300, 220, 0x00FF0060);
    aacircleColor(target, 60, 120, 25, 0x8000FFFF);
    filledTrigonColor(target, 230, 60, 290, 60, 260, 110, 0x0000FFAA);
    aaellipseColor(target, 250, 200, 40, 15, 0x000000FF);

    SDL_Color black = {0, 0, 0, 0}, red = {200, 0, 0, 0}, white = {255, 255, 255, 0};
    // Blended, Solid and Shaded renders give surfaces of different formats, each converted by the
    // blit into the target's.
    blit_text(target, TTF_RenderText_Blended(font, "Vantrel 1234", black), 20, 95);
    blit_text(target, TTF_RenderText_Solid(font, "Solid", red), 150, 160);
    blit_text(target, TTF_RenderText_Shaded(font, "Shaded", black, white), 30, 215);
}

struct SceneCase {
    const char *name;
    int bpp;
};

// Lets gtest print a case by its name.
void PrintTo(const SceneCase &c, std::ostream *out) { *out << c.name; }

class DisplaySceneTest : public DriverTest, public testing::WithParamInterface<SceneCase> {
protected:
    void TearDown() override
    {
        // Closes SDL_ttf before the base TearDown shuts SDL down. This runs even when an ASSERT
        // ended the case early.
        TTF_Quit();
        DriverTest::TearDown();
    }
};

TEST_P(DisplaySceneTest, TheDisplayEqualsSoftwareRendering)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A double-buffered screen in video memory: drawing goes to the back page, and only the flip
    // shows it.
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, GetParam().bpp, SDL_HWSURFACE | SDL_DOUBLEBUF);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font *font = TTF_OpenFont(FONT, 20);
    ASSERT_NE(font, nullptr) << TTF_GetError();

    SDL_Surface *sprite = make_sprite(screen, SDL_HWSURFACE);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->flags & SDL_HWSURFACE);
    draw_scene(screen, sprite, font);
    ASSERT_TRUE(sprite->flags & SDL_HWACCEL) << "the keyed blits ran on the blitter";
    // The flip must come before the save, because until then the drawn page is not the one
    // displayed.
    ASSERT_EQ(SDL_Flip(screen), 0);
    TempDir dir{"display-scene"}; // removed however the case ends
    const std::string path = dir.path() + "/shown.png";
    ASSERT_EQ(mmsp2_display_save_png(path.c_str()), 0);
    PngImage shown;
    ASSERT_TRUE(png_read(path.c_str(), shown));
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();

    SDL_PixelFormat *f = screen->format;
    // The same scene goes into a system-memory surface of the same format, drawn by SDL's software
    // paths.
    SDL_Surface *soft = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
    ASSERT_NE(soft, nullptr);
    // At 8 bits the same palette is needed, or the same index would stand for different colours on
    // the two surfaces.
    if (f->palette)
        SDL_SetColors(soft, f->palette->colors, 0, f->palette->ncolors);
    SDL_Surface *soft_sprite = make_sprite(soft, SDL_SWSURFACE);
    ASSERT_NE(soft_sprite, nullptr);
    draw_scene(soft, soft_sprite, font);

    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 240);
    int differing = 0;
    std::string first;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Each row starts `pitch` bytes after the previous one, and the pitch may be wider
            // than 320 pixels.
            const Uint8 *p = static_cast<Uint8 *>(soft->pixels) + y * soft->pitch + x * f->BytesPerPixel;
            // The two cases are 16 and 8 bits, so a pixel is either one Uint16 or one byte.
            Uint32 pixel = f->BytesPerPixel == 2 ? *reinterpret_cast<const Uint16 *>(p) : *p;
            Uint8 r, g, b;
            SDL_GetRGB(pixel, soft->format, &r, &g, &b);
            // Packs the colour as 0xRRGGBB, the layout the comparison below expects from
            // `shown.at`.
            Uint32 expected = Uint32(r) << 16 | Uint32(g) << 8 | b;
            // Every mismatch is counted. Because of the post-increment, only the first one records
            // its "x,y".
            if (shown.at(x, y) != expected && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(differing, 0) << "first at " << first;

    // The surfaces and font are freed here, while video is still up; TearDown then calls SDL_Quit.
    SDL_FreeSurface(soft_sprite);
    SDL_FreeSurface(soft);
    SDL_FreeSurface(sprite);
    TTF_CloseFont(font);
}

const SceneCase SCENES[] = {{"Rgb565", 16}, {"EightBitPalette", 8}};
INSTANTIATE_TEST_SUITE_P(Depths, DisplaySceneTest, testing::ValuesIn(SCENES),
                         [](const testing::TestParamInfo<SceneCase> &i) { return std::string(i.param.name); });

} // namespace
