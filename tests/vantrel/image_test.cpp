// image_test.cpp - loading images into the screen's format with a colour key,
// and naming a file's format by its content.

#include "capture.h"
#include "temp_dir.h"
#include "fault.h"
#include "media_fixtures.h"
#include "sdl_fixture.h"
#include "vantrel.h"

#include <stdlib.h>
#include <unistd.h>

#include <SDL_image.h>

#include <string>

namespace {

// The smallest GIMP image: header, size, RGB, no properties, layers or channels.
std::string xcf_bytes()
{
    static const char bytes[] = "gimp xcf file\0"
                                "\0\0\0\4" "\0\0\0\4" "\0\0\0\0"
                                "\0\0\0\0" "\0\0\0\0"
                                "\0\0\0\0" "\0\0\0\0";
    // The string is built with an explicit length so its embedded zero bytes survive; sizeof bytes
    // - 1 leaves out only the terminator that the compiler appends to the literal.
    return std::string(bytes, sizeof bytes - 1);
}

// ---- image_detect_type ------------------------------------------------------

struct TypeCase {
    // A file name under the fixture directory, which fixture() turns into a full path.
    const char *file;
    // The text image_detect_type must return for that file, compared with EXPECT_STREQ.
    const char *type;
};

// Lets gtest show a failing case by its file name instead of dumping the struct's bytes.
void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.file;
}

// Shared by DetectType and ImageLoadFormats. The TGA file is expected as "Unknown" by detection,
// yet ImageLoadFormats still expects it to load. So naming a format and decoding it are separate
// abilities.
const TypeCase kTypeCases[] = {
    {"picture.bmp", "bmp"}, {"picture.ppm", "pnm"}, {"picture.xpm", "xpm"}, {"picture.pcx", "pcx"},
    {"picture.gif", "gif"}, {"picture.jpg", "jpg"}, {"picture.tif", "tif"}, {"picture.png", "png"},
    {"picture.lbm", "lbm"}, {"picture.tga", "Unknown"},
};

class DetectType : public testing::TestWithParam<TypeCase> {};

TEST_P(DetectType, NamesTheFormatByContentAndPrintsNothing)
{
    const char *type = nullptr;
    std::string path = fixture(GetParam().file);
    // Detection runs inside capture_stdout so the test can require that it prints nothing, unlike
    // image_load's "Loading" line.
    EXPECT_EQ(capture_stdout([&] { type = image_detect_type(path.c_str()); }), "");
    EXPECT_STREQ(type, GetParam().type);
}

// Each test is named by the text after the first dot, so "picture.jpg" gives "jpg". The extensions
// in the table are distinct, which keeps the names unique.
INSTANTIATE_TEST_SUITE_P(Fixtures, DetectType, testing::ValuesIn(kTypeCases),
                         [](const testing::TestParamInfo<TypeCase> &info) {
                             std::string name = info.param.file;
                             return name.substr(name.find('.') + 1);
                         });

// The XCF file is written into a temporary directory from xcf_bytes() rather than read from a
// fixture.
TEST(DetectTypeFiles, GimpImageIsXcf)
{
    TempDir dir;
    EXPECT_STREQ(image_detect_type(dir.file("picture.xcf", xcf_bytes()).c_str()), "xcf");
}

TEST(DetectTypeFiles, ContentCountsNotTheName)
{
    TempDir dir;
    // The file is named .bmp but holds PNG bytes, and the answer "png" shows the name is ignored.
    // The ASSERT stops an empty read from turning this into a misleading "Unknown" check.
    std::string bytes = read_file(fixture("picture.png"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_STREQ(image_detect_type(dir.file("picture.bmp", bytes).c_str()), "png");
}

TEST(DetectTypeFiles, JpegWithAnExifHeaderIsJpg)
{
    // The JFIF fixture with an Exif segment (APP1, no entries) after its start marker.
    std::string jfif = read_file(fixture("picture.jpg"));
    ASSERT_EQ(jfif.substr(0, 2), "\xFF\xD8");
    static const char app1[] = "\xFF\xE1\x00\x10" "Exif\0\0" "II*\0\x08\0\0\0";
    // The new segment is spliced between the two-byte start marker and the rest of the original
    // file, so the result still begins with the marker.
    std::string exif = jfif.substr(0, 2) + std::string(app1, sizeof app1 - 1) + jfif.substr(2);
    TempDir dir;
    EXPECT_STREQ(image_detect_type(dir.file("photo.jpg", exif).c_str()), "jpg");
}

TEST(DetectTypeFiles, EmptyAndMissingFilesAreUnknown)
{
    TempDir dir;
    // A zero-length file and a path that does not exist both give the string "Unknown", not null.
    EXPECT_STREQ(image_detect_type(dir.file("empty.png", "").c_str()), "Unknown");
    EXPECT_STREQ(image_detect_type((dir.path() + "/missing.png").c_str()), "Unknown");
}

TEST(DetectTypeFiles, SameFileTwiceGivesTheSameAnswerAndLeavesNothingOpen)
{
    std::string path = fixture("picture.gif");
    // Comparing descriptor counts around two calls catches a handle left open by either call, and
    // the repeated call shows no state carries over between calls.
    int before = open_descriptors();
    EXPECT_STREQ(image_detect_type(path.c_str()), "gif");
    EXPECT_STREQ(image_detect_type(path.c_str()), "gif");
    EXPECT_EQ(open_descriptors(), before);
}

// ---- image_load -------------------------------------------------------------

class ImageLoadTest : public SdlTest {
protected:
    // Stays null in tests that never call start_video.
    SDL_Surface *screen = nullptr;

    void start_video()
    {
        // video_init's own printing is captured and thrown away. fault::clear then empties the
        // record, so later checks see only calls made by the load.
        capture_stdout([&] { screen = video_init(320, 240, 16); });
        ASSERT_NE(screen, nullptr);
        fault::clear();
    }

    // Returns the surface from image_load and stores in *out everything it printed.
    SDL_Surface *load(const std::string &path, Uint32 key, std::string *out)
    {
        SDL_Surface *image = nullptr;
        *out = capture_stdout([&] { image = image_load(path.c_str(), key); });
        return image;
    }
};

Uint16 pixel16(SDL_Surface *surface, int x, int y)
{
    // pitch is in bytes, so pitch / 2 is the row length in 16-bit pixels. With pitch 640, row y
    // starts at index y * 320. This is valid only for 16-bit surfaces whose pixels are reachable.
    return static_cast<Uint16 *>(surface->pixels)[y * surface->pitch / 2 + x];
}

void expect_screen_format(SDL_Surface *image, SDL_Surface *screen)
{
    // Depth and the three colour masks are compared; alpha is not.
    EXPECT_EQ(image->format->BitsPerPixel, screen->format->BitsPerPixel);
    EXPECT_EQ(image->format->Rmask, screen->format->Rmask);
    EXPECT_EQ(image->format->Gmask, screen->format->Gmask);
    EXPECT_EQ(image->format->Bmask, screen->format->Bmask);
}

TEST_F(ImageLoadTest, WhiteKeyLeavesWhitePixelsOutOfABlit)
{
    // The picture is a 4x2 surface at 24 bits, saved as BMP through SDL, so its depth differs from
    // the 16-bit screen.
    start_video();
    // A 24-bit picture: white on the left half, blue on the right.
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    ASSERT_NE(picture, nullptr);
    SDL_Rect left = {0, 0, 2, 2}, right = {2, 0, 2, 2};
    SDL_FillRect(picture, &left, SDL_MapRGB(picture->format, 255, 255, 255));
    SDL_FillRect(picture, &right, SDL_MapRGB(picture->format, 0, 0, 255));
    TempDir dir;
    std::string path = dir.path() + "/keyed.bmp";
    ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0);
    SDL_FreeSurface(picture);

    std::string out;
    // With key 0xFFFFFFFF the white half is skipped. Blitted at (10,20) over a green screen,
    // columns 10 and 11 stay green in rows 20 and 21, while columns 12 and 13 turn blue.
    SDL_Surface *image = load(path, 0xFFFFFFFF, &out);
    EXPECT_EQ(out, "Loading \"" + path + "\"...\t\t\t\tOK\n");
    ASSERT_NE(image, nullptr);
    expect_screen_format(image, screen);
    // The loaded surface must carry a colour key, not just a converted copy.
    EXPECT_TRUE(image->flags & SDL_SRCCOLORKEY);

    Uint32 green = SDL_MapRGB(screen->format, 0, 255, 0);
    SDL_FillRect(screen, nullptr, green);
    SDL_Rect at = {10, 20, 0, 0};
    SDL_BlitSurface(image, nullptr, screen, &at);
    // The screen is locked before its pixels are read directly.
    ASSERT_EQ(SDL_LockSurface(screen), 0);
    for (int y = 20; y < 22; ++y) {
        EXPECT_EQ(pixel16(screen, 10, y), green);
        EXPECT_EQ(pixel16(screen, 11, y), green);
        EXPECT_EQ(pixel16(screen, 12, y), SDL_MapRGB(screen->format, 0, 0, 255));
        EXPECT_EQ(pixel16(screen, 13, y), SDL_MapRGB(screen->format, 0, 0, 255));
    }
    SDL_UnlockSurface(screen);
    SDL_FreeSurface(image);
}

// For a palette image the key is taken as a palette index. The index of the top-left pixel is used
// as the key, so pixel (0,0) stays green after the blit while (15,3) comes out blue.
TEST_F(ImageLoadTest, PaletteKeyIsAnIndex)
{
    start_video();
    std::string path = fixture("picture.gif");
    SDL_Surface *decoded = IMG_Load(path.c_str());
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(decoded->format->palette, nullptr);
    // The palette surface has one byte per pixel, so byte 0 is the index of the top-left pixel.
    Uint32 red_index = static_cast<Uint8 *>(decoded->pixels)[0];
    SDL_FreeSurface(decoded);

    std::string out;
    SDL_Surface *image = load(path, red_index, &out);
    ASSERT_NE(image, nullptr);
    Uint32 green = SDL_MapRGB(screen->format, 0, 255, 0);
    SDL_FillRect(screen, nullptr, green);
    SDL_BlitSurface(image, nullptr, screen, nullptr);
    SDL_LockSurface(screen);
    EXPECT_EQ(pixel16(screen, 0, 0), green);
    EXPECT_EQ(pixel16(screen, 15, 3), SDL_MapRGB(screen->format, 0, 0, 255));
    SDL_UnlockSurface(screen);
    SDL_FreeSurface(image);
}

class ImageLoadFormats : public ImageLoadTest, public testing::WithParamInterface<TypeCase> {};

// Every fixture is 16x4, and each must come back converted to the screen's depth and masks,
// whatever format the file held.
TEST_P(ImageLoadFormats, GivesAScreenFormatCopyWhateverTheFileHeld)
{
    start_video();
    std::string path = fixture(GetParam().file);
    std::string out;
    SDL_Surface *image = load(path, 0xFFFFFFFF, &out);
    EXPECT_EQ(out, "Loading \"" + path + "\"...\t\t\t\tOK\n");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 16);
    EXPECT_EQ(image->h, 4);
    expect_screen_format(image, screen);
    Uint8 r, g, b;
    SDL_LockSurface(image);
    // The image has the screen's format, so this value can be compared directly with a screen
    // pixel below.
    Uint16 red = pixel16(image, 1, 1);
    SDL_UnlockSurface(image);
    SDL_GetRGB(red, image->format, &r, &g, &b);
    EXPECT_GT(r, 200); // the JPEG copy is only near the original red
    EXPECT_LT(g, 60);
    EXPECT_LT(b, 60);

    // No pixel is white, so the key leaves nothing out, palette images included.
    SDL_FillRect(screen, nullptr, 0);
    SDL_BlitSurface(image, nullptr, screen, nullptr);
    SDL_LockSurface(screen);
    EXPECT_EQ(pixel16(screen, 1, 1), red);
    SDL_UnlockSurface(screen);
    SDL_FreeSurface(image);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImageLoadFormats, testing::ValuesIn(kTypeCases),
                         [](const testing::TestParamInfo<TypeCase> &info) {
                             std::string name = info.param.file;
                             return name.substr(name.find('.') + 1);
                         });

// A missing file prints ERROR and returns null. It also shuts all of SDL down, and the record
// holds exactly one "SDL_Quit" call, because start_video cleared the record beforehand.
TEST_F(ImageLoadTest, MissingFileReportsErrorAndShutsSdlDown)
{
    start_video();
    std::string out;
    SDL_Surface *image = load("/nonexistent/picture.png", 0xFFFFFFFF, &out);
    EXPECT_EQ(out, "Loading \"/nonexistent/picture.png\"...\t\t\t\tERROR\n");
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(fault::calls(), std::vector<std::string>{"SDL_Quit"});
}

TEST_F(ImageLoadTest, UndecodableFileReportsErrorAndShutsSdlDown)
{
    start_video();
    TempDir dir;
    // The file has a .png name and text content, so it opens but does not decode; the same
    // shutdown follows.
    std::string path = dir.file("noise.png", "not a picture at all");
    std::string out;
    EXPECT_EQ(load(path, 0, &out), nullptr);
    EXPECT_EQ(out, "Loading \"" + path + "\"...\t\t\t\tERROR\n");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// SDL runs without a video mode. The decode succeeds and prints OK, and only the conversion fails,
// returning null with SDL's error. SDL stays initialised and no SDL_Quit is recorded.
TEST_F(ImageLoadTest, NoVideoModeGivesOkThenNullAndKeepsSdlRunning)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    fault::clear();
    std::string path = fixture("picture.png");
    std::string out;
    EXPECT_EQ(load(path, 0xFFFFFFFF, &out), nullptr);
    EXPECT_EQ(out, "Loading \"" + path + "\"...\t\t\t\tOK\n");
    EXPECT_STREQ(SDL_GetError(), "No video mode has been set");
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_TRUE(fault::calls().empty()); // no SDL_Quit
}

} // namespace

namespace {

// After a step has shut SDL down the demo still loads its image: the decode
// works without SDL, and the conversion must answer null rather than reach
// for a video device that is gone.
TEST_F(ImageLoadTest, SdlDownGivesOkThenNull)
{
    // Neither start_video nor SDL_Init runs here, because SdlTest's SetUp only clears the record.
    std::string path = fixture("picture.png");
    std::string out;
    EXPECT_EQ(load(path, 0xFFFFFFFF, &out), nullptr);
    EXPECT_EQ(out, "Loading \"" + path + "\"...\t\t\t\tOK\n");
    // The same error text as when SDL is up without a video mode.
    EXPECT_STREQ(SDL_GetError(), "No video mode has been set");
}

} // namespace
