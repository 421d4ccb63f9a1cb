// text_test.cpp - fonts, the three renderers and the centred draws, checked
// by where the pixels land on RGB565 targets.

#include "capture.h"
#include "fault.h"
#include "media_fixtures.h"
#include "sdl_fixture.h"
#include "vantrel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// RGB565 pixel values: white sets all 16 bits, red is the top 5 bits and blue the low 5, so each
// fills one whole channel.
const Uint32 kWhite565 = 0xFFFF;
const Uint32 kRed565 = 0xF800;
const Uint32 kBlue565 = 0x001F;

// A 16-bit 5-6-5 surface with no alpha mask, the format every drawing check here compares in.
SDL_Surface *rgb565(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

// Copies only the w pixels of each row and skips the pitch padding, so two surfaces of equal size
// compare equal whatever their row padding.
std::vector<Uint16> pixels(SDL_Surface *surface)
{
    std::vector<Uint16> all;
    for (int y = 0; y < surface->h; ++y) {
        // pitch is in bytes, so the row offset is added to a byte pointer before the cast to
        // 16-bit pixels.
        const Uint16 *row = reinterpret_cast<const Uint16 *>(static_cast<Uint8 *>(surface->pixels) + y * surface->pitch);
        all.insert(all.end(), row, row + surface->w);
    }
    return all;
}

void blit_at(SDL_Surface *source, SDL_Surface *target, int x, int y)
{
    // With a null source rect the whole source is blitted and clipped to the target, so a negative
    // x or y here draws only the part that falls inside.
    SDL_Rect where = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(source, nullptr, target, &where);
}

// Each test gets a fresh 320x40 target and reference, so the two can be compared pixel for pixel.
class TextTest : public SdlTest {
protected:
    SDL_Surface *target = nullptr;    // what the call under test draws on
    SDL_Surface *reference = nullptr; // what the test draws by hand
    TTF_Font *font_ = nullptr;

    void SetUp() override
    {
        SdlTest::SetUp();
        ASSERT_EQ(TTF_Init(), 0);
        target = rgb565(320, 40);
        reference = rgb565(320, 40);
    }

    void TearDown() override
    {
        SDL_FreeSurface(reference);
        SDL_FreeSurface(target);
        SdlTest::TearDown();
    }

    // Uses EXPECT rather than ASSERT, so a failed open is reported and a null font is returned to
    // the test; the caller closes the font.
    TTF_Font *open(int size)
    {
        TTF_Font *font = TTF_OpenFont(VANTREL_TEST_FONT, size);
        EXPECT_NE(font, nullptr) << TTF_GetError();
        return font;
    }
};

// ---- Centred drawing ----------------------------------------------------------

// The font sizes at which DejaVu Sans sets these texts 21 and 20 pixels wide.
struct CentreCase {
    const char *name;
    int size;
    const char *text;
    int w, h;      // the rendered size
    int left, top; // where it must land when centred on (160, 15)
};

void PrintTo(const CentreCase &c, std::ostream *os)
{
    *os << c.name;
}

// Centred on (160, 15), the top-left is the point minus half the size, with integer division:
// 21x13 gives (160-10, 15-6) = (150, 9), and 20x14 gives (160-10, 15-7) = (150, 8).
const CentreCase kCentreCases[] = {
    {"OddWidth", 10, "Test", 21, 13, 150, 9},
    {"EvenWidth", 11, "FPS", 20, 14, 150, 8},
};

// Pairs each renderer with its centred draw, so the reference is built by the same renderer the
// draw uses.
struct DrawCall {
    const char *name;
    std::function<SDL_Surface *(TTF_Font *, SDL_PixelFormat *, const char *)> render;
    std::function<void(SDL_Surface *, TTF_Font *, const char *, int, int)> draw;
};

void PrintTo(const DrawCall &c, std::ostream *os)
{
    *os << c.name;
}

const DrawCall kDrawCalls[] = {
    {"Solid", [](TTF_Font *f, SDL_PixelFormat *fmt, const char *t) { return text_render_solid(f, fmt, t, kWhite565); },
     [](SDL_Surface *s, TTF_Font *f, const char *t, int x, int y) { text_draw_solid_centered(s, f, t, x, y, kWhite565); }},
    {"Shaded",
     [](TTF_Font *f, SDL_PixelFormat *fmt, const char *t) { return text_render_shaded(f, fmt, t, kWhite565, kBlue565); },
     [](SDL_Surface *s, TTF_Font *f, const char *t, int x, int y) {
         text_draw_shaded_centered(s, f, t, x, y, kWhite565, kBlue565);
     }},
    {"Blended",
     [](TTF_Font *f, SDL_PixelFormat *fmt, const char *t) { return text_render_blended(f, fmt, t, kWhite565); },
     [](SDL_Surface *s, TTF_Font *f, const char *t, int x, int y) {
         text_draw_blended_centered(s, f, t, x, y, kWhite565);
     }},
};

class TextCentred : public TextTest,
                    public testing::WithParamInterface<std::tuple<CentreCase, DrawCall>> {
protected:
    // Draws the case's text centred on (x, y) and checks that it landed with
    // its top-left corner at (left, top), as a plain blit puts it there.
    void expect_drawn_at(int x, int y, int left, int top)
    {
        const CentreCase &c = std::get<0>(GetParam());
        const DrawCall &call = std::get<1>(GetParam());
        TTF_Font *font = open(c.size);
        // Rendered in the target's format; the size is asserted first because the case's left and
        // top were worked out from that size.
        SDL_Surface *rendered = call.render(font, target->format, c.text);
        ASSERT_NE(rendered, nullptr);
        ASSERT_EQ(rendered->w, c.w);
        ASSERT_EQ(rendered->h, c.h);
        // The reference is a plain blit at the expected corner, so any clipping at the edge
        // matches SDL's own.
        blit_at(rendered, reference, left, top);
        SDL_FreeSurface(rendered);

        // The draw must print nothing to stdout.
        EXPECT_EQ(capture_stdout([&] { call.draw(target, font, c.text, x, y); }), "");
        // Without this check, a target and a reference that were both left blank would pass the
        // equality below.
        EXPECT_NE(pixels(target), std::vector<Uint16>(320 * 40, 0)) << "nothing was drawn";
        EXPECT_EQ(pixels(target), pixels(reference));
        TTF_CloseFont(font);
    }
};

TEST_P(TextCentred, LandsHalfItsSizeLeftOfAndAboveThePoint)
{
    const CentreCase &c = std::get<0>(GetParam());
    expect_drawn_at(160, 15, c.left, c.top);
}

TEST_P(TextCentred, IsClippedAtTheTargetsEdge)
{
    const CentreCase &c = std::get<0>(GetParam());
    // At (2, 1) a 21x13 box starts at (2-10, 1-6) = (-8, -5), so only its lower-right part lands
    // on the target.
    expect_drawn_at(2, 1, 2 - c.w / 2, 1 - c.h / 2);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextCentred,
                         testing::Combine(testing::ValuesIn(kCentreCases), testing::ValuesIn(kDrawCalls)),
                         [](const testing::TestParamInfo<std::tuple<CentreCase, DrawCall>> &info) {
                             // Gives names such as SolidOddWidth or BlendedEvenWidth.
                             return std::string(std::get<1>(info.param).name) + std::get<0>(info.param).name;
                         });

TEST_F(TextTest, ShadowLiesOnePixelRightAndDownUnderTheText)
{
    TTF_Font *font = open(10);
    SDL_Surface *front = TTF_RenderText_Blended(font, "Test", SDL_Color{255, 255, 255, 0});
    SDL_Surface *back = TTF_RenderText_Blended(font, "Test", SDL_Color{255, 0, 0, 0});
    // The text's box centred on (160, 15) starts at (150, 9).
    blit_at(back, reference, 150, 9);
    // The text goes one pixel up and left of the centred box and the red shadow sits in the box
    // itself; the shadow is blitted first so the text covers it where they overlap.
    blit_at(front, reference, 149, 8);
    SDL_FreeSurface(front);
    SDL_FreeSurface(back);

    EXPECT_EQ(capture_stdout([&] { text_draw_blended_shadowed(target, font, "Test", 160, 15, kWhite565, kRed565); }),
              "");
    EXPECT_EQ(pixels(target), pixels(reference));

    // Some shadow shows, and the text is on top of it.
    std::vector<Uint16> drawn = pixels(target);
    // Exact red and exact white pixels must both remain, so the shadow is not fully hidden and the
    // text is not tinted by it.
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), Uint16(kRed565)), 0);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), Uint16(kWhite565)), 0);
    TTF_CloseFont(font);
}

// A colour of 0 is the pixel value black, so text must appear on the white fill.
TEST_F(TextTest, ColourZeroDrawsBlackOnRgb565)
{
    TTF_Font *font = open(20);
    SDL_FillRect(target, nullptr, kWhite565);
    text_draw_blended_centered(target, font, "Vantrel", 160, 20, 0);
    std::vector<Uint16> drawn = pixels(target);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), Uint16(0)), 0);
    for (Uint16 p : drawn) { // white, black, or a grey in between
        Uint8 r, g, b;
        SDL_GetRGB(p, target->format, &r, &g, &b);
        // Greys expand to slightly unequal channels because red and blue have 5 bits and green has
        // 6, so a difference of up to 8 is allowed.
        ASSERT_LE(std::abs(r - g), 8) << std::hex << p;
        ASSERT_LE(std::abs(b - g), 8) << std::hex << p;
    }
    TTF_CloseFont(font);
}

TEST_F(TextTest, ColoursArePixelValuesOfTheGivenFormat)
{
    TTF_Font *font = open(20);
    // In this 32-bit format red is the lowest byte.
    SDL_Surface *bgr = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    // In this format 0x000000FF is red and 0x00FF0000 is blue, so the palette must hold them
    // decoded through the format, not read as fixed RGB.
    SDL_Surface *shaded = text_render_shaded(font, bgr->format, "V", 0x000000FF, 0x00FF0000);
    ASSERT_NE(shaded, nullptr);
    SDL_Palette *palette = shaded->format->palette;
    ASSERT_NE(palette, nullptr);
    // The shaded surface is palettized; the background is its first entry and the foreground its
    // last.
    SDL_Color bg = palette->colors[0], fg = palette->colors[palette->ncolors - 1];
    EXPECT_EQ((std::vector<int>{bg.r, bg.g, bg.b, fg.r, fg.g, fg.b}), (std::vector<int>{0, 0, 255, 255, 0, 0}));
    SDL_FreeSurface(shaded);

    SDL_FillRect(target, nullptr, 0);
    text_draw_solid_centered(target, font, "V", 160, 20, kRed565);
    std::vector<Uint16> drawn = pixels(target);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), Uint16(kRed565)), 0);
    // A solid render has no smoothing, so every pixel is either exactly the text colour or still
    // the zero fill.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Uint16(kRed565)) + std::count(drawn.begin(), drawn.end(), 0),
              long(drawn.size())); // unsmoothed: text colour or untouched
    SDL_FreeSurface(bgr);
    TTF_CloseFont(font);
}

// ---- Nothing to draw ----------------------------------------------------------

// Every draw call, with a target and a font that may be null.
const std::vector<std::function<void(SDL_Surface *, TTF_Font *, const char *)>> kEveryDraw = {
    [](SDL_Surface *s, TTF_Font *f, const char *t) { text_draw_solid_centered(s, f, t, 10, 10, kWhite565); },
    [](SDL_Surface *s, TTF_Font *f, const char *t) { text_draw_shaded_centered(s, f, t, 10, 10, kWhite565, kBlue565); },
    [](SDL_Surface *s, TTF_Font *f, const char *t) { text_draw_blended_centered(s, f, t, 10, 10, kWhite565); },
    [](SDL_Surface *s, TTF_Font *f, const char *t) { text_draw_blended_shadowed(s, f, t, 10, 10, kWhite565, kRed565); },
};

// All three renderers must return null, and no draw may print anything or change the target.
void expect_nothing_rendered(TTF_Font *font, SDL_Surface *target, const char *text)
{
    EXPECT_EQ(text_render_solid(font, target->format, text, kWhite565), nullptr);
    EXPECT_EQ(text_render_shaded(font, target->format, text, kWhite565, kBlue565), nullptr);
    EXPECT_EQ(text_render_blended(font, target->format, text, kWhite565), nullptr);
    // A non-zero fill, so a draw that wrote black would also show up.
    SDL_FillRect(target, nullptr, 0x1234);
    std::vector<Uint16> before = pixels(target);
    for (const auto &draw : kEveryDraw)
        EXPECT_EQ(capture_stdout([&] { draw(target, font, text); }), "");
    EXPECT_EQ(pixels(target), before);
}

TEST_F(TextTest, EmptyTextRendersAndDrawsNothing)
{
    TTF_Font *font = open(20);
    expect_nothing_rendered(font, target, "");
    // The last call must leave exactly this error text in SDL_GetError.
    EXPECT_STREQ(SDL_GetError(), "Text has zero width");
    TTF_CloseFont(font);
}

TEST_F(TextTest, NullFontRendersAndDrawsNothing)
{
    expect_nothing_rendered(nullptr, target, "Vantrel");
}

// The lambdas capture this and read font_ when they are called, so they can be built before the
// font is opened.
TEST_F(TextTest, CentreBeyondSixteenBitsDrawsNothing)
{
    // Each draw call centred on (x, y).
    const std::vector<std::function<void(int, int)>> draws = {
        [&](int x, int y) { text_draw_solid_centered(target, font_, "Vantrel", x, y, kWhite565); },
        [&](int x, int y) { text_draw_shaded_centered(target, font_, "Vantrel", x, y, kWhite565, kBlue565); },
        [&](int x, int y) { text_draw_blended_centered(target, font_, "Vantrel", x, y, kWhite565); },
        [&](int x, int y) { text_draw_blended_shadowed(target, font_, "Vantrel", x, y, kWhite565, kRed565); },
    };
    font_ = open(20);
    // 65536 + 160 truncated to 16 bits would be 160, which is on screen, so a draw that truncated
    // instead of rejecting would show text; INT_MIN and INT_MAX test overflow when half the text
    // size is subtracted.
    const std::pair<int, int> centres[] = {{65536 + 160, 15}, {160, 65536 + 15}, {INT_MIN, 15}, {INT_MAX, 15},
                                           {160, INT_MIN}};
    for (auto [x, y] : centres)
        for (size_t i = 0; i < draws.size(); ++i) {
            // Cleared before each call so every call is judged on its own.
            SDL_FillRect(target, nullptr, 0);
            draws[i](x, y);
            EXPECT_EQ(pixels(target), std::vector<Uint16>(320 * 40, 0)) << "call " << i << " at (" << x << ", " << y << ")";
        }
    TTF_CloseFont(font_);
}

// Only checks that a null target causes no output and no crash.
TEST_F(TextTest, NullTargetDrawsNothing)
{
    TTF_Font *font = open(20);
    for (const auto &draw : kEveryDraw)
        EXPECT_EQ(capture_stdout([&] { draw(nullptr, font, "Vantrel"); }), "");
    TTF_CloseFont(font);
}

// ---- Opening and closing fonts --------------------------------------------------

TEST_F(TextTest, FontLoadReportsOkAndReturnsTheFont)
{
    TTF_Font *font = nullptr;
    // The status line is exact, including the quotes, the four tabs and the newline.
    EXPECT_EQ(capture_stdout([&] { font = font_load(VANTREL_TEST_FONT, 20); }),
              std::string("Loading \"") + VANTREL_TEST_FONT + "\"...\t\t\t\tOK\n");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(TTF_FontHeight(font), 24); // DejaVu Sans at 20 points
    EXPECT_EQ(capture_stdout([&] { font_close(font); }), "Closing font...\t\t\t\tOK\n");
}

TEST_F(TextTest, MissingFontShutsTheRendererAndSdlDown)
{
    // Starts video so that SDL is running and its shutdown can be observed; the startup output is
    // not checked.
    capture_stdout([] { video_init(320, 240, 16); });
    fault::clear();
    // Starts from a non-null value so the check below proves font_load returned null.
    TTF_Font *font = reinterpret_cast<TTF_Font *>(1);
    EXPECT_EQ(capture_stdout([&] { font = font_load("/nonexistent/font.ttf", 20); }),
              "Loading \"/nonexistent/font.ttf\"...\t\t\t\tERROR\n");
    EXPECT_EQ(font, nullptr);
    EXPECT_FALSE(TTF_WasInit());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    // The calls recorded since the clear must be exactly one SDL_Quit.
    EXPECT_EQ(fault::calls(), std::vector<std::string>{"SDL_Quit"});
}

TEST_F(TextTest, FontLoadBeforeTheRendererStartsFailsAndLeavesNothingOpen)
{
    // Stops SDL_ttf so font_load runs before the renderer has started; counting descriptors shows
    // the font file was not left open.
    TTF_Quit();
    int before = open_descriptors();
    TTF_Font *font = reinterpret_cast<TTF_Font *>(1);
    EXPECT_EQ(capture_stdout([&] { font = font_load(VANTREL_TEST_FONT, 20); }),
              std::string("Loading \"") + VANTREL_TEST_FONT + "\"...\t\t\t\tERROR\n");
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(TextTest, FontCloseOfNullStillReports)
{
    // Closing a null font still prints the same OK line as a real close.
    EXPECT_EQ(capture_stdout([] { font_close(nullptr); }), "Closing font...\t\t\t\tOK\n");
}

} // namespace
