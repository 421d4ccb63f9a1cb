// draw_test.cpp - the drawing wrappers checked by the pixels they leave, the
// bordered box and the equilateral triangles, 16-bit coordinates, and the
// rotated and zoomed copies.

#include "sdl_fixture.h"
#include "vantrel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

constexpr Uint32 kRed = 0xFF0000FF;    // 0xRRGGBBAA, opaque
constexpr Uint32 kGreen = 0x00FF00FF;
constexpr Uint32 kRedPixel = 0xFF0000;  // the same in the surface's format
constexpr Uint32 kGreenPixel = 0x00FF00;

// A cleared 320 by 240 software surface, 32 bits without alpha.
SurfacePtr canvas(int w = 320, int h = 240)
{
    SurfacePtr s(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0), SDL_FreeSurface);
    std::memset(s->pixels, 0, s->pitch * s->h);
    return s;
}

Uint32 &at(SDL_Surface *s, int x, int y)
{
    return static_cast<Uint32 *>(s->pixels)[y * s->pitch / 4 + x];
}

// The expected picture, painted by the test: a plain grid of pixel values.
struct Picture {
    int w, h;
    std::vector<Uint32> px;
    Picture(int w_, int h_) : w(w_), h(h_), px(w_ * h_, 0) {}

    // Both corners included, cut to the picture.
    void fill(int x1, int y1, int x2, int y2, Uint32 v)
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (x >= 0 && x < w && y >= 0 && y < h)
                    px[y * w + x] = v;
    }
};

void expect_picture(SDL_Surface *s, const Picture &want)
{
    int wrong = 0;
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x)
            if (at(s, x, y) != want.px[y * want.w + x] && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << at(s, x, y) << ", not 0x"
                              << want.px[y * want.w + x];
    EXPECT_EQ(wrong, 0);
}

// The smallest rectangle holding every non-zero pixel: x1, y1, x2, y2.
std::vector<int> bounds(SDL_Surface *s)
{
    std::vector<int> b = {s->w, s->h, -1, -1};
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (at(s, x, y)) {
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x);
                b[3] = std::max(b[3], y);
            }
    return b;
}

class DrawTest : public SdlTest {
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
};

// ---- Boxes and rectangles ------------------------------------------------------

// A box or an outline, and the filled rectangles (both corners included) that
// make its expected picture; a fill of colour 0 clears.
struct BoxCase {
    const char *name;
    bool outline;
    int x, y, w, h;
    std::vector<std::array<int, 5>> picture;  // x1, y1, x2, y2, pixel
};

const BoxCase kBoxCases[] = {
    {"SizeZeroIsOnePixel", false, 7, 9, 0, 0, {{7, 9, 7, 9, 1}}},
    {"RectangleCoversBothCorners", true, 10, 10, 5, 3, {{10, 10, 15, 13, 1}, {11, 11, 14, 12, 0}}},
    {"ScreenSizeFillsItAll", false, 0, 0, 320, 240, {{0, 0, 319, 239, 1}}},
    // Beyond 16 bits nothing wraps back into the surface.
    {"BeyondSixteenBitsDrawsNothing", false, 65536 + 20, -65536 + 30, 0, 0, {}},
    {"AtXOf65546DrawsNothing", false, 65546, 10, 5, 5, {}},
    // 32760 + 32786 = 65546: columns 32760 to 65546, all beyond the surface.
    {"EndBeyondSixteenBitsDoesNotWrap", false, 32760, 5, 32786, 0, {}},
    {"At32768DrawsNothing", false, 32768, 8, 32770, 1, {}},
    {"FromIntMinEndsBeforeTheSurface", false, INT_MIN, 0, INT_MAX, 3, {}},
    // Partly inside: the visible part, as a box within 16 bits draws it.
    {"StartBeforeSixteenBits", false, -70000, 5, 70010, 3, {{0, 5, 10, 8, 1}}},
    {"EndBeyondSixteenBits", false, 10, 20, 100000, 100000, {{10, 20, 319, 239, 1}}},
    {"OutlineStartBeforeSixteenBits", true, -70000, 5, 70010, 3, {{0, 5, 10, 5, 1}, {0, 8, 10, 8, 1}, {10, 5, 10, 8, 1}}},
    {"OutlineToIntMax", true, 10, 20, INT_MAX, 100, {{10, 20, 319, 20, 1}, {10, 120, 319, 120, 1}, {10, 20, 10, 120, 1}}},
    {"CutByTheSurface", true, 300, 230, 30, 30, {{300, 230, 319, 230, 1}, {300, 230, 300, 239, 1}}},
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << c.name;
}

class Box : public DrawTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(Box, Pixels)
{
    const BoxCase &c = GetParam();
    SurfacePtr s = canvas();
    int result = c.outline ? draw_rect(s.get(), c.x, c.y, c.w, c.h, kRed) : draw_box(s.get(), c.x, c.y, c.w, c.h, kRed);
    EXPECT_EQ(result, 0);
    Picture want(320, 240);
    for (const auto &f : c.picture)
        want.fill(f[0], f[1], f[2], f[3], f[4] ? kRedPixel : 0);
    expect_picture(s.get(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Box, testing::ValuesIn(kBoxCases),
                         [](const testing::TestParamInfo<BoxCase> &info) { return info.param.name; });

TEST_F(DrawTest, TranslucentBoxBlends)
{
    SurfacePtr s = canvas();
    draw_box(s.get(), 0, 0, 3, 3, 0x0000FFFF);
    EXPECT_EQ(draw_box(s.get(), 0, 0, 3, 3, 0xFF000080), 0);
    Uint32 p = at(s.get(), 1, 1);
    EXPECT_GT(p >> 16 & 0xFF, 0x40u);  // some red over the blue
    EXPECT_LT(p >> 16 & 0xFF, 0xC0u);
    EXPECT_GT(p & 0xFF, 0x40u);
}

struct BorderCase {
    const char *name;
    int x, y, w, h, t;
};

const BorderCase kBorderCases[] = {
    {"Thickness1", 100, 50, 40, 40, 1},
    {"Thickness0", 100, 50, 40, 40, 0},
    {"Thickness3Wide", 20, 30, 60, 10, 3},
    {"CutAtTheTopLeft", 1, 1, 10, 10, 4},
    {"ThicknessBeyondSixteenBits", 100, 50, 40, 40, 70000},
};

void PrintTo(const BorderCase &c, std::ostream *os)
{
    *os << c.name;
}

class BorderedBox : public DrawTest, public testing::WithParamInterface<BorderCase> {};

TEST_P(BorderedBox, BoxThenFourStrips)
{
    const BorderCase &c = GetParam();
    SurfacePtr s = canvas();
    EXPECT_EQ(draw_box_bordered(s.get(), c.x, c.y, c.w, c.h, kRed, c.t, kGreen), 0);

    int x2 = c.x + c.w, y2 = c.y + c.h;
    Picture want(320, 240);
    want.fill(c.x, c.y, x2, y2, kRedPixel);
    want.fill(c.x - c.t, c.y - c.t, c.x, y2 + c.t, kGreenPixel);  // left
    want.fill(x2, c.y - c.t, x2 + c.t, y2 + c.t, kGreenPixel);    // right
    want.fill(c.x, c.y - c.t, x2, c.y, kGreenPixel);              // top
    want.fill(c.x, y2, x2, y2 + c.t, kGreenPixel);                // bottom
    expect_picture(s.get(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, BorderedBox, testing::ValuesIn(kBorderCases),
                         [](const testing::TestParamInfo<BorderCase> &info) { return info.param.name; });

TEST_F(DrawTest, BorderedBoxStripsOfThePartsExample)
{
    // (100, 50, 40 by 40, thickness 1): the inside of the box keeps its colour,
    // the strips cover (99, 49) to (141, 91) less that inside.
    SurfacePtr s = canvas();
    draw_box_bordered(s.get(), 100, 50, 40, 40, kRed, 1, kGreen);
    EXPECT_EQ(bounds(s.get()), (std::vector<int>{99, 49, 141, 91}));
    EXPECT_EQ(at(s.get(), 101, 51), kRedPixel);
    EXPECT_EQ(at(s.get(), 139, 89), kRedPixel);
    for (auto [x, y] : {std::pair{100, 50}, {140, 90}, {99, 49}, {141, 91}, {120, 50}, {120, 90}, {100, 70}, {140, 70}})
        EXPECT_EQ(at(s.get(), x, y), kGreenPixel) << "(" << x << ", " << y << ")";
}

// ---- Lines, circles, ellipses and triangles ----------------------------------------

TEST_F(DrawTest, LineRunsBetweenItsEnds)
{
    SurfacePtr s = canvas();
    EXPECT_EQ(draw_line_aa(s.get(), 10, 20, 30, 20, kRed), 0);
    EXPECT_EQ(bounds(s.get()), (std::vector<int>{10, 20, 30, 20}));
}

TEST_F(DrawTest, CirclesAndEllipsesTakeCentreThenRadii)
{
    struct Shape {
        const char *name;
        int (*draw)(SDL_Surface *, int, int, int, int, Uint32);
        std::vector<int> bounds;
    };
    auto filled_circle = [](SDL_Surface *s, int x, int y, int r, int, Uint32 c) { return draw_filled_circle(s, x, y, r, c); };
    auto circle = [](SDL_Surface *s, int x, int y, int r, int, Uint32 c) { return draw_circle_aa(s, x, y, r, c); };
    const Shape shapes[] = {
        {"filled circle", filled_circle, {40, 40, 60, 60}},
        {"circle", circle, {40, 40, 60, 60}},
        {"filled ellipse", draw_filled_ellipse, {30, 45, 70, 55}},
        {"ellipse", draw_ellipse_aa, {30, 45, 70, 55}},
    };
    for (const Shape &shape : shapes) {
        SurfacePtr s = canvas();
        EXPECT_EQ(shape.draw(s.get(), 50, 50, shape.bounds[2] - 50, shape.bounds[3] - 50, kRed), 0) << shape.name;
        EXPECT_EQ(bounds(s.get()), shape.bounds) << shape.name;
        bool filled = shape.name[0] == 'f';
        EXPECT_EQ(at(s.get(), 50, 50) != 0, filled) << shape.name;
    }
}

TEST_F(DrawTest, TrianglesTakeThreeCorners)
{
    SurfacePtr s = canvas();
    EXPECT_EQ(draw_filled_triangle(s.get(), 10, 10, 30, 10, 10, 30, kRed), 0);
    EXPECT_EQ(bounds(s.get()), (std::vector<int>{10, 10, 30, 30}));
    EXPECT_EQ(at(s.get(), 12, 12), kRedPixel);
    EXPECT_EQ(at(s.get(), 28, 28), 0u);

    SurfacePtr t = canvas();
    EXPECT_EQ(draw_triangle_aa(t.get(), 10, 10, 30, 10, 10, 30, kRed), 0);
    EXPECT_EQ(bounds(t.get()), (std::vector<int>{10, 10, 30, 30}));
    EXPECT_EQ(at(t.get(), 14, 14), 0u);  // an outline
}

struct EquilateralCase {
    const char *name;
    int cx, cy, side;
    std::vector<int> corners;  // base left, base right, apex
};

const EquilateralCase kEquilateralCases[] = {
    {"Side50", 230, 100, 50, {205, 121, 255, 121, 230, 79}},
    {"Side15", 100, 100, 15, {93, 106, 107, 106, 100, 94}},
    {"Side7", 10, 10, 7, {7, 13, 13, 13, 10, 7}},
};

void PrintTo(const EquilateralCase &c, std::ostream *os)
{
    *os << c.name;
}

class Equilateral : public DrawTest, public testing::WithParamInterface<EquilateralCase> {};

TEST_P(Equilateral, FilledFormHasTheCorners)
{
    const EquilateralCase &c = GetParam();
    SurfacePtr s = canvas();
    EXPECT_EQ(draw_filled_equilateral_triangle(s.get(), c.cx, c.cy, c.side, kRed), 0);
    const std::vector<int> &k = c.corners;
    EXPECT_EQ(bounds(s.get()), (std::vector<int>{k[0], k[5], k[2], k[1]}));
    for (int i = 0; i < 6; i += 2)
        EXPECT_EQ(at(s.get(), k[i], k[i + 1]), kRedPixel) << "corner " << i / 2;
}

TEST_P(Equilateral, OutlineHasTheSameCorners)
{
    const EquilateralCase &c = GetParam();
    SurfacePtr s = canvas();
    EXPECT_EQ(draw_equilateral_triangle_aa(s.get(), c.cx, c.cy, c.side, kRed), 0);
    const std::vector<int> &k = c.corners;
    EXPECT_EQ(bounds(s.get()), (std::vector<int>{k[0], k[5], k[2], k[1]}));
    for (int i = 0; i < 6; i += 2)
        EXPECT_NE(at(s.get(), k[i], k[i + 1]), 0u) << "corner " << i / 2;
}

INSTANTIATE_TEST_SUITE_P(Cases, Equilateral, testing::ValuesIn(kEquilateralCases),
                         [](const testing::TestParamInfo<EquilateralCase> &info) { return info.param.name; });

// ---- Coordinates beyond 16 bits ------------------------------------------------------

// A call whose coordinates reach beyond SDL_gfx's 16 bits, and a drawing within
// 16 bits of what it must show on a 320 by 240 surface (none: nothing at all).
struct FarCase {
    const char *name;
    std::function<int(SDL_Surface *)> draw;
    int result;
    std::function<void(SDL_Surface *)> same_as;
};

void whole_surface(SDL_Surface *s)
{
    draw_box(s, 0, 0, 319, 239, kRed);
}

const FarCase kFarCases[] = {
    // Lines are cut where they leave the surface, never at a wrapped end.
    {"LineToX196618", [](SDL_Surface *s) { return draw_line_aa(s, 0, 10, 196618, 10, kRed); }, 0,
     [](SDL_Surface *s) { draw_line_aa(s, 0, 10, 400, 10, kRed); }},
    {"LineFromFarAbove", [](SDL_Surface *s) { return draw_line_aa(s, 20, -100000, 20, 100, kRed); }, 0,
     [](SDL_Surface *s) { draw_line_aa(s, 20, -50, 20, 100, kRed); }},
    {"LineKeepsItsSlope", [](SDL_Surface *s) { return draw_line_aa(s, 10, 20, 10 + 3 * 65536, 20 + 65536, kRed); }, 0,
     [](SDL_Surface *s) { draw_line_aa(s, 10, 20, 610, 220, kRed); }},
    {"LineAcrossFromBothSides", [](SDL_Surface *s) { return draw_line_aa(s, -100000, -100000, 100000, 100000, kRed); },
     0, [](SDL_Surface *s) { draw_line_aa(s, -50, -50, 400, 400, kRed); }},
    {"LineFromIntMinToIntMax", [](SDL_Surface *s) { return draw_line_aa(s, INT_MIN, 5, INT_MAX, 5, kRed); }, 0,
     [](SDL_Surface *s) { draw_line_aa(s, -10, 5, 400, 5, kRed); }},
    {"LineWhollyBeyond", [](SDL_Surface *s) { return draw_line_aa(s, 65546, 10, 65636, 10, kRed); }, 0, nullptr},
    // Circles and ellipses: none of them seen, or all that the surface shows.
    {"CircleOfRadius65539", [](SDL_Surface *s) { return draw_circle_aa(s, 160, 120, 65539, kRed); }, 0, nullptr},
    {"FilledCircleOfRadius65539", [](SDL_Surface *s) { return draw_filled_circle(s, 160, 120, 65539, kRed); }, 0,
     whole_surface},
    {"FilledEllipseAroundTheSurface",
     [](SDL_Surface *s) { return draw_filled_ellipse(s, 160, 120, 70000, 100000, kRed); }, 0, whole_surface},
    {"EllipseAroundTheSurface", [](SDL_Surface *s) { return draw_ellipse_aa(s, 160, 120, 70000, 100000, kRed); }, 0,
     nullptr},
    {"FilledCircleCentreBeyond", [](SDL_Surface *s) { return draw_filled_circle(s, 65536 + 160, 120, 50, kRed); },
     0, nullptr},
    {"CircleCentreBeyond", [](SDL_Surface *s) { return draw_circle_aa(s, 160, 65536 + 120, 50, kRed); }, 0, nullptr},
    // SDL_gfx cannot draw these, and the call says so rather than draw another shape.
    {"EllipseCrossingTheSurfaceWithARadiusBeyond",
     [](SDL_Surface *s) { return draw_filled_ellipse(s, 160, 120, 65539, 10, kRed); }, -1, nullptr},
    {"RadiusBelowSixteenBits", [](SDL_Surface *s) { return draw_filled_circle(s, 160, 120, -65536 + 5, kRed); }, -1,
     nullptr},
    // Its outline passes 0.07 px beyond column 319, so its anti-aliasing reaches the surface.
    {"CircleJustBeyondTheLastColumn", [](SDL_Surface *s) { return draw_circle_aa(s, -99680, 120, 100000, kRed); },
     -1, nullptr},
    // Beside the surface though their bounding boxes overlap it: the curve is 421 px away.
    {"FilledCircleBesideTheCorner",
     [](SDL_Surface *s) { return draw_filled_circle(s, -100000, -100000, 141000, kRed); }, 0, nullptr},
    {"CircleBesideTheCorner", [](SDL_Surface *s) { return draw_circle_aa(s, -100000, -100000, 141000, kRed); }, 0,
     nullptr},
    {"FilledEllipseBesideTheCorner",
     [](SDL_Surface *s) { return draw_filled_ellipse(s, -100000, -50000, 140000, 70000, kRed); }, 0, nullptr},
    {"EllipseBesideTheCorner",
     [](SDL_Surface *s) { return draw_ellipse_aa(s, -100000, -50000, 140000, 70000, kRed); }, 0, nullptr},
    // A curve 2.75 px left of column 0: its anti-aliasing stops short of the surface.
    {"CircleJustOutsideTheFirstColumn",
     [](SDL_Surface *s) { return draw_circle_aa(s, 2147483644, 32757, 2147483647, kRed); }, 0, nullptr},
    {"FilledCircleJustOutsideTheFirstColumn",
     [](SDL_Surface *s) { return draw_filled_circle(s, 2147483644, 32757, 2147483647, kRed); }, 0, whole_surface},
    // A zero radius makes a line, as within 16 bits.
    {"FilledEllipseOfXRadius0", [](SDL_Surface *s) { return draw_filled_ellipse(s, 160, 120, 0, 100000, kRed); }, 0,
     [](SDL_Surface *s) { draw_filled_ellipse(s, 160, 120, 0, 30000, kRed); }},
    {"EllipseOfXRadius0", [](SDL_Surface *s) { return draw_ellipse_aa(s, 160, 120, 0, 100000, kRed); }, 0,
     [](SDL_Surface *s) { draw_ellipse_aa(s, 160, 120, 0, 30000, kRed); }},
    {"FilledEllipseOfYRadius0", [](SDL_Surface *s) { return draw_filled_ellipse(s, -70000, 50, 70100, 0, kRed); },
     0, [](SDL_Surface *s) { draw_filled_ellipse(s, -16000, 50, 16100, 0, kRed); }},
    {"EllipseOfYRadius0CentreBeyond",
     [](SDL_Surface *s) { return draw_ellipse_aa(s, 160, 65536 + 50, 100000, 0, kRed); }, 0, nullptr},
    // Triangles are cut to the surface.
    {"FilledTriangleReachingFar",
     [](SDL_Surface *s) { return draw_filled_triangle(s, 10, 10, 196618, 10, 10, 196618, kRed); }, 0,
     [](SDL_Surface *s) { draw_filled_triangle(s, 10, 10, 700, 10, 10, 700, kRed); }},
    {"TriangleReachingFar", [](SDL_Surface *s) { return draw_triangle_aa(s, 10, 10, 196618, 10, 10, 196618, kRed); },
     0, [](SDL_Surface *s) { draw_triangle_aa(s, 10, 10, 700, 10, 10, 700, kRed); }},
    {"FilledTriangleWhollyBeyond",
     [](SDL_Surface *s) { return draw_filled_triangle(s, 65546, 10, 65556, 10, 65546, 20, kRed); }, 0, nullptr},
    {"TriangleWhollyBeyond",
     [](SDL_Surface *s) { return draw_triangle_aa(s, 65546, 10, 65556, 10, 65546, 20, kRed); }, 0, nullptr},
    // Under a pixel thick where it crosses the surface.
    {"FilledThinTriangle",
     [](SDL_Surface *s) { return draw_filled_triangle(s, -100000, 100, 200, 100, -100000, 101, kRed); }, 0,
     [](SDL_Surface *s) { draw_filled_triangle(s, -30000, 100, 200, 100, -30000, 101, kRed); }},
    // With no height a fill draws nothing, and succeeds; an outline is its line.
    {"FilledTriangleOfNoHeight",
     [](SDL_Surface *s) { return draw_filled_triangle(s, -100000, 10, 100000, 10, 100000, 10, kRed); }, 0, nullptr},
    {"TriangleOfNoHeight",
     [](SDL_Surface *s) { return draw_triangle_aa(s, -100000, 10, 100000, 10, 100000, 10, kRed); }, 0,
     [](SDL_Surface *s) { draw_triangle_aa(s, -30000, 10, 30000, 10, 30000, 10, kRed); }},
    {"EquilateralCentreBeyond",
     [](SDL_Surface *s) { return draw_equilateral_triangle_aa(s, 65536 + 230, 100 - 65536, 50, kRed); }, 0, nullptr},
    {"FilledEquilateralCentreBeyond",
     [](SDL_Surface *s) { return draw_filled_equilateral_triangle(s, 65536 + 230, 100 - 65536, 50, kRed); }, 0,
     nullptr},
    // A side of 46341 or more squares past an int.
    {"FilledEquilateralOfSide46341",
     [](SDL_Surface *s) { return draw_filled_equilateral_triangle(s, 160, 120, 46341, kRed); }, 0, whole_surface},
    {"FilledEquilateralOfSideIntMax",
     [](SDL_Surface *s) { return draw_filled_equilateral_triangle(s, 160, 120, INT_MAX, kRed); }, 0, whole_surface},
    {"EquilateralOfSideIntMax",
     [](SDL_Surface *s) { return draw_equilateral_triangle_aa(s, 160, 120, INT_MAX, kRed); }, 0, nullptr},
};

void PrintTo(const FarCase &c, std::ostream *os)
{
    *os << c.name;
}

class Far : public DrawTest, public testing::WithParamInterface<FarCase> {};

TEST_P(Far, DrawsWhatAnUnboundedDrawingShows)
{
    const FarCase &c = GetParam();
    SurfacePtr s = canvas();
    SurfacePtr want = canvas();
    EXPECT_EQ(c.draw(s.get()), c.result);
    if (c.same_as)
        c.same_as(want.get());
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (at(s.get(), x, y) != at(want.get(), x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << at(s.get(), x, y)
                              << ", not 0x" << at(want.get(), x, y);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Far, testing::ValuesIn(kFarCases),
                         [](const testing::TestParamInfo<FarCase> &info) { return info.param.name; });

// Lines and outlines beyond 16 bits lose their far ends: each is cut a few
// pixels outside the surface and its new end rounded to the nearest pixel, so
// the drawing may stray from the in-range one by a pixel. Each pixel either
// lights lies within one pixel of one the other lights.
struct NearCase {
    const char *name;
    std::function<int(SDL_Surface *)> draw;
    std::function<void(SDL_Surface *)> in_range;
};

const NearCase kNearCases[] = {
    // Cut at the bottom edge, not clamped there.
    {"SteepLineLeavingAtTheBottom", [](SDL_Surface *s) { return draw_line_aa(s, 0, 0, 1000, 200000, kRed); },
     [](SDL_Surface *s) { draw_line_aa(s, 0, 0, 5, 1000, kRed); }},
    // Under a pixel thick where it crosses the surface.
    {"ThinTriangle", [](SDL_Surface *s) { return draw_triangle_aa(s, -100000, 100, 200, 100, -100000, 101, kRed); },
     [](SDL_Surface *s) { draw_triangle_aa(s, -30000, 100, 200, 100, -30000, 101, kRed); }},
    {"ThinSlantedTriangle",
     [](SDL_Surface *s) { return draw_triangle_aa(s, 300, 20, -100000, 100020, -100001, 100020, kRed); },
     [](SDL_Surface *s) { draw_triangle_aa(s, 300, 20, -300, 620, -301, 620, kRed); }},
};

void PrintTo(const NearCase &c, std::ostream *os)
{
    *os << c.name;
}

// Pixels of `a` with no lit pixel of `b` within one pixel.
int strays(SDL_Surface *a, SDL_Surface *b)
{
    int n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            if (!at(a, x, y))
                continue;
            bool near = false;
            for (int v = std::max(y - 1, 0); v <= std::min(y + 1, b->h - 1); ++v)
                for (int u = std::max(x - 1, 0); u <= std::min(x + 1, b->w - 1); ++u)
                    near = near || at(b, u, v);
            if (!near && n++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") has no neighbour in the other drawing";
        }
    return n;
}

class Near : public DrawTest, public testing::WithParamInterface<NearCase> {};

TEST_P(Near, StaysWithinAPixelOfTheInRangeDrawing)
{
    const NearCase &c = GetParam();
    SurfacePtr s = canvas();
    SurfacePtr want = canvas();
    EXPECT_EQ(c.draw(s.get()), 0);
    c.in_range(want.get());
    EXPECT_NE(bounds(want.get())[2], -1) << "the in-range drawing shows something";
    EXPECT_EQ(strays(s.get(), want.get()), 0) << "drawn, not in range";
    EXPECT_EQ(strays(want.get(), s.get()), 0) << "in range, not drawn";
}

INSTANTIATE_TEST_SUITE_P(Cases, Near, testing::ValuesIn(kNearCases),
                         [](const testing::TestParamInfo<NearCase> &info) { return info.param.name; });

// Random triangles reaching beyond 16 bits, checked against their true edges
// in doubles: every point of an edge more than 2 px inside the surface has a
// lit pixel of the outline within 2 px, and every lit pixel lies within 3 px
// of an edge (half a pixel for the rounded cut, a pixel for SDL_gfx's own
// clipping of a line, one for its anti-aliasing, and a half to spare); the fill
// lights every pixel more than 1.5 px inside the triangle and none more than
// 1.5 px outside it (half a pixel for rounding a crossing, and up to one for
// SDL_gfx's 16.16 crossing of an edge up to 65535 px wide).
struct Point {
    double x, y;
};

// The part of segment a-b inside [lo, hi] on both axes, as parameters t0 <= t1; false when none.
bool inside_part(Point a, Point b, double lo_x, double lo_y, double hi_x, double hi_y, double &t0, double &t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double p[4] = {a.x - b.x, b.x - a.x, a.y - b.y, b.y - a.y};
    const double q[4] = {a.x - lo_x, hi_x - a.x, a.y - lo_y, hi_y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

double distance_to_segment(Point p, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 == 0.0 ? 0.0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// The line through a and b as nx * x + ny * y + c: the distance from it,
// positive on the side of `inside`.
struct Line {
    double nx, ny, c;
};

Line line_through(Point a, Point b, Point inside)
{
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    Line l = {-dy / len, dx / len, 0.0};
    l.c = -(l.nx * a.x + l.ny * a.y);
    if (l.nx * inside.x + l.ny * inside.y + l.c < 0.0)
        l = {-l.nx, -l.ny, -l.c};
    return l;
}

// The columns of row y farther than `depth` inside every line, as lo < x < hi
// (a negative depth: not farther than -depth outside any line).
void row_inside(const Line (&lines)[3], double y, double depth, double &lo, double &hi)
{
    lo = -HUGE_VAL;
    hi = HUGE_VAL;
    for (const Line &l : lines) {
        double k = l.ny * y + l.c;
        if (l.nx > 0.0)
            lo = std::max(lo, (depth - k) / l.nx);
        else if (l.nx < 0.0)
            hi = std::min(hi, (depth - k) / l.nx);
        else if (k <= depth)
            lo = HUGE_VAL;
    }
}

TEST_F(DrawTest, RandomTrianglesBeyondSixteenBitsFollowTheirEdges)
{
    std::mt19937 random(24);
    auto any = [&](long long lo, long long hi) {
        return double(std::uniform_int_distribution<long long>(lo, hi)(random));
    };
    auto far = [&] { return any(0, 1) ? any(40000, INT_MAX - 2) : any(INT_MIN, -40000); };
    SurfacePtr s = canvas();
    int bad_outlines = 0, bad_fills = 0;
    for (int n = 0; n < 300; ++n) {
        // One corner near the surface, one far away, and the third far, near
        // the first (a sliver), or near the far one (a thin spike).
        Point k[3];
        k[0] = {any(-40, 360), any(-40, 280)};
        k[1] = {far(), any(-300000, 300000)};
        if (n % 2)
            std::swap(k[1].x, k[1].y);
        switch (n % 3) {
        case 0: k[2] = {far(), far()}; break;
        case 1: k[2] = k[0]; break;
        default: k[2] = k[1]; break;
        }
        if (n % 3) {
            k[2].x += any(-2, 2);
            k[2].y += any(1, 2);  // never on the corner it is near
        }
        auto corner = [&](int i) { return int(k[i].x); };
        auto row = [&](int i) { return int(k[i].y); };
        auto corners = [&] {
            return " " + std::to_string(n) + ": (" + std::to_string(corner(0)) + ", " + std::to_string(row(0)) +
                   "), (" + std::to_string(corner(1)) + ", " + std::to_string(row(1)) + "), (" +
                   std::to_string(corner(2)) + ", " + std::to_string(row(2)) + ")";
        };

        std::memset(s->pixels, 0, s->pitch * s->h);
        ASSERT_EQ(draw_triangle_aa(s.get(), corner(0), row(0), corner(1), row(1), corner(2), row(2), kRed), 0);
        bool bad = false;
        for (int e = 0; e < 3 && !bad; ++e) {
            Point a = k[e], b = k[(e + 1) % 3];
            double t0, t1;
            if (!inside_part(a, b, 2.5, 2.5, 316.5, 236.5, t0, t1))
                continue;
            double len = std::hypot((b.x - a.x) * (t1 - t0), (b.y - a.y) * (t1 - t0));
            int steps = int(len * 2) + 1;
            for (int i = 0; i <= steps && !bad; ++i) {
                double t = t0 + (t1 - t0) * i / steps;
                int px = int(std::lround(a.x + t * (b.x - a.x))), py = int(std::lround(a.y + t * (b.y - a.y)));
                bool lit = false;
                for (int v = py - 2; v <= py + 2; ++v)
                    for (int u = px - 2; u <= px + 2; ++u)
                        lit = lit || at(s.get(), u, v);
                bad = !lit;
            }
        }
        for (int y = 0; y < 240 && !bad; ++y)
            for (int x = 0; x < 320 && !bad; ++x)
                if (at(s.get(), x, y)) {
                    Point p = {double(x), double(y)};
                    double d = std::min({distance_to_segment(p, k[0], k[1]), distance_to_segment(p, k[1], k[2]),
                                         distance_to_segment(p, k[2], k[0])});
                    bad = d > 3.0;
                }
        if (bad && bad_outlines++ < 5)
            ADD_FAILURE() << "outline" << corners();

        std::memset(s->pixels, 0, s->pitch * s->h);
        ASSERT_EQ(draw_filled_triangle(s.get(), corner(0), row(0), corner(1), row(1), corner(2), row(2), kRed), 0);
        // A pixel more than 1.5 px outside any edge's line is that far outside
        // the triangle.
        const Line lines[3] = {line_through(k[0], k[1], k[2]), line_through(k[1], k[2], k[0]),
                               line_through(k[2], k[0], k[1])};
        bad = false;
        for (int y = 0; y < 240 && !bad; ++y) {
            double lit_lo, lit_hi, dark_lo, dark_hi;
            row_inside(lines, y, 1.5, lit_lo, lit_hi);
            row_inside(lines, y, -1.5, dark_lo, dark_hi);
            for (int x = 0; x < 320 && !bad; ++x) {
                bool lit = at(s.get(), x, y) != 0;
                bad = (x > lit_lo && x < lit_hi && !lit) || ((x < dark_lo || x > dark_hi) && lit);
            }
        }
        if (bad && bad_fills++ < 5)
            ADD_FAILURE() << "fill" << corners();
    }
    EXPECT_EQ(bad_outlines, 0);
    EXPECT_EQ(bad_fills, 0);
}

TEST_F(DrawTest, ShapeTooLargeToDrawSaysWhy)
{
    SurfacePtr s = canvas();
    SDL_ClearError();
    EXPECT_EQ(draw_circle_aa(s.get(), -40000, 120, 40100, kRed), -1);
    EXPECT_STRNE(SDL_GetError(), "");
}

// ---- Rotation and zoom ----------------------------------------------------------------

TEST_F(DrawTest, RotationByZeroGivesANewSurfaceAndKeepsTheSource)
{
    SurfacePtr source = canvas(20, 10);
    at(source.get(), 3, 4) = kRedPixel;
    SDL_Surface *rotated = surface_rotate(source.get(), 0.0, 0);
    ASSERT_NE(rotated, nullptr);
    EXPECT_NE(rotated, source.get());
    EXPECT_NE(rotated->pixels, source->pixels);
    EXPECT_EQ(rotated->w, 20);
    EXPECT_EQ(rotated->h, 10);
    SDL_FreeSurface(rotated);

    // The source is whole and usable after the copy is freed.
    EXPECT_EQ(at(source.get(), 3, 4), kRedPixel);
    SurfacePtr target = canvas(20, 10);
    EXPECT_EQ(SDL_BlitSurface(source.get(), nullptr, target.get(), nullptr), 0);
    EXPECT_EQ(at(target.get(), 3, 4), kRedPixel);
}

TEST_F(DrawTest, RotationByNinetyTurnsTheSize)
{
    SurfacePtr source = canvas(40, 10);
    SDL_Surface *rotated = surface_rotate(source.get(), 90.0, 1);
    ASSERT_NE(rotated, nullptr);
    EXPECT_NEAR(rotated->w, 10, 2);
    EXPECT_NEAR(rotated->h, 40, 2);
    SDL_FreeSurface(rotated);
}

TEST_F(DrawTest, ZoomGivesANewLargerSurface)
{
    SurfacePtr source = canvas(40, 20);
    SDL_Surface *zoomed = surface_zoom(source.get(), 1.1, 1.1, 1);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_NE(zoomed, source.get());
    EXPECT_EQ(zoomed->w, 44);
    EXPECT_EQ(zoomed->h, 22);
    SDL_FreeSurface(zoomed);

    zoomed = surface_zoom(source.get(), 2.0, 0.5, 0);  // each axis its own factor
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->w, 80);
    EXPECT_EQ(zoomed->h, 10);
    SDL_FreeSurface(zoomed);
    EXPECT_EQ(source->w, 40);
}

TEST_F(DrawTest, RotozoomTakesAngleThenBothFactors)
{
    SurfacePtr source = canvas(40, 20);
    SDL_Surface *copy = surface_rotozoom(source.get(), 0.0, 2.0, 3.0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->w, 80, 2);
    EXPECT_NEAR(copy->h, 60, 2);
    SDL_FreeSurface(copy);
}

TEST_F(DrawTest, NullSourceGivesNull)
{
    EXPECT_EQ(surface_rotate(nullptr, 10.0, 1), nullptr);
    EXPECT_EQ(surface_zoom(nullptr, 2.0, 2.0, 1), nullptr);
    EXPECT_EQ(surface_rotozoom(nullptr, 10.0, 2.0, 2.0, 1), nullptr);
}

} // namespace
