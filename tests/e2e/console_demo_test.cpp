// console_demo_test.cpp - the demo's run on the console (system's SDL, GP2X
// drivers, model) under demo/console.script: the whole transcript, and the
// snapshots checked at a few pixels: background, shapes, the image with its
// white keyed out, the box where the stick moved it, and the counter.
#include "png_file.h"
#include "demo_transcript.h"
#include "temp_dir.h"
#include "vantrel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string RUN = CONSOLE_RUN_DIR;

constexpr uint32_t WHITE = 0xFFFFFF, BORDER_RED = 0xFF0000;

PngImage snapshot(const char *name)
{
    PngImage image;
    EXPECT_TRUE(png_read((RUN + "/" + name).c_str(), image)) << name;
    EXPECT_EQ(image.width, 320) << name;
    EXPECT_EQ(image.height, 240) << name;
    return image;
}

struct Channels {
    int r, g, b;
};
Channels channels(uint32_t rgb)
{
    return {int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
}

bool greenish(uint32_t rgb)
{
    Channels c = channels(rgb);
    return c.g > 100 && c.r < 90 && c.b < 90;
}

bool orangeish(uint32_t rgb)
{
    Channels c = channels(rgb);
    return c.r > 200 && c.g > 90 && c.g < 170 && c.b < 90;
}

// The top-left corner of the box (inside its border) found by its opaque red
// one-pixel-wide strips: a 42 x 42 outline; x -1 when there is none.
struct Box {
    int x = -1, y = -1;
};
Box find_box(const PngImage &image)
{
    const int outer = 42;
    for (int y = 0; y + outer < image.height; ++y)
        for (int x = 0; x + outer < image.width; ++x) {
            bool outline = true;
            for (int i = 0; i <= outer && outline; ++i)
                outline = image.at(x + i, y) == BORDER_RED && image.at(x, y + i) == BORDER_RED &&
                          image.at(x + i, y + outer) == BORDER_RED && image.at(x + outer, y + i) == BORDER_RED;
            if (outline)
                return {x + 1, y + 1};
        }
    return {};
}

TEST(ConsoleDemo, TheTranscriptIsTheWholeRun)
{
    EXPECT_EQ(read_file(RUN + "/stdout.txt"),
              demo_startup_steps(kConsoleJoystickLine) + demo_loading_steps("") + kDemoCleanUp);
    // The model saw no misuse of the registers or the blitter.
    EXPECT_EQ(read_file(RUN + "/stderr.txt"), "mmsp2 model: 0 violations\n");
}

TEST(ConsoleDemo, TheFirstSnapshotShowsTheSceneAtRest)
{
    PngImage image = snapshot("0150-start.png");
    for (auto [x, y] : {std::pair{10, 230}, {300, 50}, {5, 5}})
        EXPECT_EQ(image.at(x, y), WHITE) << x << "," << y;
    // The three shapes, blended over the white background.
    EXPECT_EQ(image.at(70, 100), 0x4241FFu);  // blue circle
    EXPECT_EQ(image.at(230, 100), 0x63FF63u); // green triangle
    EXPECT_EQ(image.at(150, 88), 0xFF2021u);  // red ellipse
    // The image: its orange block, and its white keyed out over the background.
    EXPECT_EQ(image.at(185, 130), 0xFF8200u);
    EXPECT_EQ(image.at(165, 136), WHITE);
    Box box = find_box(image);
    EXPECT_EQ(box.x, 120);
    EXPECT_EQ(box.y, 110);
    EXPECT_EQ(image.at(140, 130), 0x5255FFu); // its blended blue inside
}

// The counter drawn as the demo draws it, on a white 16-bit surface.
SDL_Surface *counter(TTF_Font *font, int fps)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(s, nullptr, 0xFFFF);
    char text[32];
    snprintf(text, sizeof text, "%i FPS", fps);
    text_draw_blended_centered(s, font, text, 160, 15, 0);
    return s;
}

// True when the snapshot's top 32 lines equal the surface's.
bool top_equals(const PngImage &image, SDL_Surface *s)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 320; ++x) {
            Uint8 r, g, b;
            Uint16 p = static_cast<Uint16 *>(s->pixels)[y * s->pitch / 2 + x];
            SDL_GetRGB(p, s->format, &r, &g, &b);
            if (image.at(x, y) != (uint32_t(r) << 16 | uint32_t(g) << 8 | b))
                return false;
        }
    return true;
}

// How many frames the demo manages depends on how busy the machine is, so
// only the display's pace is checked here: the flip waits for the sync, so no
// second holds more than 61 frames. The count itself is checked exactly by
// the harness's test, against a clock it sets per frame.
TEST(ConsoleDemo, TheCounterShowsNoMoreFramesThanTheDisplayRefreshes)
{
    PngImage image = snapshot("0150-start.png");
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font *font = TTF_OpenFont(DEMO_FONT, 20);
    ASSERT_NE(font, nullptr);
    int shown = -1;
    for (int fps = 0; fps <= 120 && shown < 0; ++fps) {
        SDL_Surface *s = counter(font, fps);
        if (top_equals(image, s))
            shown = fps;
        SDL_FreeSurface(s);
    }
    TTF_CloseFont(font);
    TTF_Quit();
    EXPECT_GE(shown, 0) << "no counter from 0 to 120 FPS is shown";
    EXPECT_LE(shown, 61);
}

// The image's part of a snapshot (as the first snapshot places it, with room
// for a turn), as 0xRRGGBB values.
std::vector<uint32_t> image_area(const PngImage &image)
{
    std::vector<uint32_t> area;
    for (int y = 80; y < 160; ++y)
        for (int x = 110; x < 210; ++x)
            area.push_back(image.at(x, y));
    return area;
}

TEST(ConsoleDemo, ZoomAndRotationChangeTheImage)
{
    // The presses of the script act on one frame or more each (a poll may
    // come a frame late), so the checks hold for any such count.
    // Zoomed by at least 1.1, the image reaches past its old right edge.
    PngImage start = snapshot("0150-start.png");
    EXPECT_EQ(start.at(197, 130), WHITE);
    EXPECT_TRUE(orangeish(snapshot("0180-zoomed.png").at(197, 130)));
    // Quarter turns clockwise take the green bar away from the top...
    PngImage rotated = snapshot("0200-rotated.png");
    EXPECT_TRUE(greenish(start.at(190, 104)));
    EXPECT_FALSE(greenish(rotated.at(190, 104))) << std::hex << rotated.at(190, 104);
    // ... and turns the other way change the picture again.
    EXPECT_NE(image_area(rotated), image_area(snapshot("0220-turned-back.png")));
}

struct BoxCase {
    const char *name;
    const char *snapshot;
    int x, y;
    int slack; // pixels: each ten-frame stick move may act a frame more or less
};

void PrintTo(const BoxCase &c, std::ostream *out) { *out << c.name; }

class BoxMoveTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxMoveTest, TheBoxIsWhereTheStickMovedIt)
{
    const BoxCase &c = GetParam();
    Box box = find_box(snapshot(c.snapshot));
    EXPECT_NEAR(box.x, c.x, c.slack);
    EXPECT_NEAR(box.y, c.y, c.slack);
}

const BoxCase BOX_CASES[] = {
    {"Square", "0270-box-square.png", 120, 110, 2},   // up, right, down, left: back at the start
    {"Diamond", "0320-box-diamond.png", 120, 110, 6}, // the four diagonals: back again
    {"Moved", "0390-box-moved.png", 150, 90, 8},      // up 20 (the diagonal dropped: not 170), right 30
};
INSTANTIATE_TEST_SUITE_P(Snapshots, BoxMoveTest, testing::ValuesIn(BOX_CASES),
                         [](const testing::TestParamInfo<BoxCase> &i) { return std::string(i.param.name); });

} // namespace
