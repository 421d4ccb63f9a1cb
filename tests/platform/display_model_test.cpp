// display_model_test.cpp - the model's display controller through bus writes:
// the sync bit's rate, the palette port, what is shown (depth, scale, start
// address, interlace), the PNG snapshot and frame counting.
#include "console_io.h"
#include "eventually.h"
#include "io_block.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"
#include "png_file.h"
#include "red_line.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A read of 0x1182 that finds the sync bit unchanged sleeps a little; the
// model sleeps with nanosleep, which this file takes over. While `watched`
// names a polling thread, its first sleep lets another thread make a model
// call and waits to see that call finish before it sleeps on.
namespace poll_sleep {
std::atomic<bool> watching{false};
pthread_t watched;
std::atomic<bool> caught{false};  // the watched thread has been caught sleeping
std::atomic<bool> go{false};      // the other thread's call may start
std::atomic<bool> done{false};    // and has returned
std::atomic<bool> done_meanwhile{false};
} // namespace poll_sleep

extern "C" int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    using namespace poll_sleep;
    if (watching && pthread_equal(pthread_self(), watched) && !caught.exchange(true)) {
        go = true;
        done_meanwhile = eventually([] { return done.load(); }); // its own sleeps pass straight on
    }
    int error = clock_nanosleep(CLOCK_MONOTONIC, 0, request, remaining);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

namespace {

using namespace mmsp2;

constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, BLACK = 0;

double seconds_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class DisplayModelTest : public IoBlockTest {
protected:
    void TearDown() override { EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation(); }

    // Programs the controller as the video driver's mode set does, for a
    // virtual screen of w x h at `bpp`, shown from `offset` bytes into video
    // memory on the current physical display.
    void show(int w, int h, int bpp, uint32_t offset = 0)
    {
        int phys_w = mmsp2_io_peek(IO_DISPLAY_WIDTH) + 1, phys_h = mmsp2_io_peek(IO_DISPLAY_HEIGHT) + 1;
        bool interlaced = (mmsp2_io_peek(IO_DISPLAY_CONTROL) & DISPLAY_CONTROL_INTERLACED) != 0;
        int pitch = w * bpp / 8;
        int vscale = pitch * h / phys_h;
        write(IO_SCALE_H, uint16_t(w * 1024 / phys_w));
        write(IO_SCALE_V_LOW, uint16_t(vscale));
        write(IO_SCALE_V_HIGH, uint16_t(vscale >> 16));
        write(IO_LINE_STRIDE, uint16_t(interlaced ? 2 * pitch : pitch));
        write(IO_RGB_CONTROL, bpp == 8 ? RGB_CONTROL_8BPP : RGB_CONTROL_16BPP);
        uint32_t start = VIDEO_MEMORY_BASE + offset;
        // The flip's assignment on an interlaced display: the first line in
        // the second pair, the line after it in the first.
        if (interlaced) {
            write(IO_START_B_LOW, uint16_t(start));
            write(IO_START_B_HIGH, uint16_t(start >> 16));
            start += uint32_t(pitch);
        }
        write(IO_START_A_LOW, uint16_t(start));
        write(IO_START_A_HIGH, uint16_t(start >> 16));
    }

    // A 16-bit virtual screen of w x h filled by `colour(x, y)` (RGB565).
    template <typename F> void fill16(int w, int h, F colour, uint32_t offset = 0)
    {
        std::vector<uint16_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
        ASSERT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE + offset, pixels.data(), pixels.size() * 2), 0);
    }

    PngImage shown()
    {
        PngImage image;
        image.width = mmsp2_io_peek(IO_DISPLAY_WIDTH) + 1;
        image.height = mmsp2_io_peek(IO_DISPLAY_HEIGHT) + 1;
        image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
        EXPECT_EQ(mmsp2_display_pixels(image.rgb.data(), image.rgb.size()), 0);
        return image;
    }
};

// ---- The sync bit -----------------------------------------------------------

// Times, in seconds, of the rises of bit 4 of 0x1182 that a poll loop sees
// over `seconds`.
std::vector<double> rises_in(volatile uint16_t *io, double seconds)
{
    std::vector<double> rises;
    bool was = true;
    for (double end = seconds_now() + seconds; seconds_now() < end;) {
        bool level = (console_read16(io + IO_DISPLAY_STATUS / 2) & DISPLAY_STATUS_VSYNC) != 0;
        if (level && !was)
            rises.push_back(seconds_now());
        was = level;
    }
    return rises;
}

// The median time between neighbouring rises: a loaded host that holds the
// poll loop up for a few periods lengthens some gaps but not the median.
double median_gap(const std::vector<double> &rises)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < rises.size(); ++i)
        gaps.push_back(rises[i] - rises[i - 1]);
    if (gaps.empty())
        return 0;
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

struct RateCase {
    const char *name;
    int width, height, interlaced, hz;
};

void PrintTo(const RateCase &c, std::ostream *out) { *out << c.name; }

class SyncRateTest : public DisplayModelTest, public testing::WithParamInterface<RateCase> {};

TEST_P(SyncRateTest, TheBitRisesAtTheRefreshRate)
{
    const RateCase &c = GetParam();
    ASSERT_EQ(mmsp2_set_display(c.width, c.height, c.interlaced, c.hz), 0);
    std::vector<double> rises = rises_in(io, 0.5);
    // Never more rises than periods; the rate itself from the gaps between them.
    EXPECT_LE(int(rises.size()), c.hz / 2 + 3);
    EXPECT_NEAR(median_gap(rises), 1.0 / c.hz, 0.1 / c.hz);
}

const RateCase RATE_CASES[] = {
    {"Lcd60", 320, 240, 0, 60},
    {"Lcd30", 320, 240, 0, 30},
    {"Pal50", 720, 576, 1, 50},
};
INSTANTIATE_TEST_SUITE_P(Rates, SyncRateTest, testing::ValuesIn(RATE_CASES),
                         [](const testing::TestParamInfo<RateCase> &i) { return std::string(i.param.name); });

TEST_F(DisplayModelTest, TheSyncBitIsHighForAShortPartOfEachPeriod)
{
    int high = 0, total = 0;
    for (double end = seconds_now() + 0.25; seconds_now() < end; ++total)
        high += (read(IO_DISPLAY_STATUS) & DISPLAY_STATUS_VSYNC) ? 1 : 0;
    EXPECT_GT(high, 0);
    EXPECT_LT(high, total / 4);
    // The other bits of the register are the stored ones.
    mmsp2_io_poke(IO_DISPLAY_STATUS, 0x0101);
    EXPECT_EQ(read(IO_DISPLAY_STATUS) & ~DISPLAY_STATUS_VSYNC, 0x0101);
}

TEST_F(DisplayModelTest, APulseThatWentByUnreadIsSeenOnce)
{
    // A poll loop held up by the host for a few periods still sees a rise.
    read(IO_DISPLAY_STATUS);
    usleep(60 * 1000);
    EXPECT_TRUE(read(IO_DISPLAY_STATUS) & DISPLAY_STATUS_VSYNC);
}

// One thread polling the sync bit holds no other up: another thread's call
// into the model completes while the poll is asleep.
TEST_F(DisplayModelTest, APollAsleepOnTheSyncBitHoldsNoOtherThreadUp)
{
    using namespace poll_sleep;
    std::thread other([] {
        while (!go)
            std::this_thread::yield();
        mmsp2_violations();
        done = true;
    });
    watched = pthread_self();
    watching = true;
    for (int i = 0; i < 100000 && !caught; ++i)
        read(IO_DISPLAY_STATUS);
    watching = false;
    bool slept = caught;
    go = true;
    other.join();
    ASSERT_TRUE(slept) << "no read of the sync bit slept";
    EXPECT_TRUE(done_meanwhile) << "the other thread's call waited for the poll's sleep";
}

TEST_F(DisplayModelTest, UnknownDisplaysAreRefused)
{
    EXPECT_EQ(mmsp2_set_display(640, 480, 0, 60), -1);
    EXPECT_EQ(mmsp2_set_display(320, 240, 0, 0), -1);
    EXPECT_EQ(mmsp2_io_peek(IO_DISPLAY_WIDTH), 319);
}

// ---- What is shown -------------------------------------------------------------

TEST_F(DisplayModelTest, PowerOnShowsBlack)
{
    PngImage image = shown();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    for (int y : {0, 120, 239})
        for (int x : {0, 160, 319})
            EXPECT_EQ(image.at(x, y), BLACK);
}

TEST_F(DisplayModelTest, SixteenBitPixelsExpandToEightBitsAChannel)
{
    const uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0x0000};
    const uint32_t expected[] = {RED, GREEN, BLUE, 0x848284, 0xFFFFFF, BLACK};
    fill16(320, 240, [&](int x, int) { return colours[x % 6]; });
    show(320, 240, 16);
    PngImage image = shown();
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(image.at(x, 100), expected[x]) << "x " << x;
}

TEST_F(DisplayModelTest, ASmallScreenIsScaledToTheWholeDisplay)
{
    // 160x120 on the 320x240 LCD: every pixel becomes two by two.
    fill16(160, 120, [](int x, int y) { return uint16_t(x == 10 && y == 20 ? 0xF800 : 0x001F); });
    show(160, 120, 16);
    PngImage image = shown();
    for (int y = 39; y <= 42; ++y)
        for (int x = 19; x <= 22; ++x) {
            bool inside = x / 2 == 10 && y / 2 == 20;
            EXPECT_EQ(image.at(x, y), inside ? RED : BLUE) << x << "," << y;
        }
}

TEST_F(DisplayModelTest, TheStartAddressChoosesTheFirstPixelShown)
{
    const uint32_t page = 320 * 240 * 2;
    fill16(320, 240, [](int, int) { return uint16_t(0xF800); });
    fill16(320, 240, [](int, int) { return uint16_t(0x07E0); }, page);
    show(320, 240, 16);
    EXPECT_EQ(shown().at(5, 5), RED);
    show(320, 240, 16, page);
    EXPECT_EQ(shown().at(5, 5), GREEN);
    // Lines past the end of video memory show black.
    show(320, 240, 16, VIDEO_MEMORY_SIZE - 640 * 10);
    EXPECT_EQ(shown().at(0, 239), BLACK);
}

TEST_F(DisplayModelTest, EightBitPixelsGoThroughThePalette)
{
    write(IO_PALETTE_INDEX, 5);
    for (uint16_t v : {uint16_t(0x3456), uint16_t(0x12), uint16_t(0xFF00), uint16_t(0x80)}) // 5, then 6
        write(IO_PALETTE_DATA, v);
    // A new index write restarts the pair: the lone 0x0000 is forgotten.
    write(IO_PALETTE_DATA, 0x0000);
    write(IO_PALETTE_INDEX, 255);
    write(IO_PALETTE_DATA, 0x00FF);
    write(IO_PALETTE_DATA, 0x00FF);
    std::vector<uint8_t> indexes(320 * 240, 5);
    indexes[1] = 6;
    indexes[2] = 255;
    indexes[3] = 7;
    ASSERT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE, indexes.data(), indexes.size()), 0);
    show(320, 240, 8);
    PngImage image = shown();
    EXPECT_EQ(image.at(0, 0), 0x123456u);
    EXPECT_EQ(image.at(1, 0), 0x80FF00u);
    EXPECT_EQ(image.at(2, 0), 0xFF00FFu);
    EXPECT_EQ(image.at(3, 0), BLACK); // never loaded
}

TEST_F(DisplayModelTest, AnInterlacedDisplayTakesItsLinesFromBothFields)
{
    // 320x240 on NTSC 720x480: the second pair starts the even lines.
    ASSERT_EQ(mmsp2_set_display(720, 480, 1, 60), 0);
    fill16(320, 240, [](int, int y) { return uint16_t(y % 2 ? 0x07E0 : 0xF800); });
    show(320, 240, 16);
    PngImage image = shown();
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 480);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(image.at(700, y), y % 2 ? GREEN : RED) << "line " << y;
}

TEST_F(DisplayModelTest, ADepthOtherThanEightOrSixteenShowsBlack)
{
    fill16(320, 240, [](int, int) { return uint16_t(0xFFFF); });
    show(320, 240, 16);
    write(IO_RGB_CONTROL, 0);
    EXPECT_EQ(shown().at(10, 10), BLACK);
}

// A blitter fill of the first line of the shown screen, and nothing after
// it: while it runs the display shows the old pixels; once its time has
// passed, the new ones.
TEST_F(DisplayModelTest, TheDisplayShowsABlitterOperationOnceItsTimeHasPassed)
{
    show(320, 240, 16);
    volatile uint32_t *regs = program_red_line();
    ASSERT_NE(regs, nullptr);

    mmsp2_blitter_hold(1);
    console_write32(regs + BLIT_STATUS / 4, STATUS_START);
    usleep(20 * 1000);
    EXPECT_EQ(shown().at(0, 0), BLACK) << "an operation still running shows the old pixels";
    mmsp2_blitter_hold(0);
    EXPECT_TRUE(eventually([&] { return shown().at(319, 0) == RED; }));
    EXPECT_EQ(shown().at(0, 1), BLACK);
}

// ---- PNG and frames ----------------------------------------------------------------

TEST_F(DisplayModelTest, ThePngHoldsWhatIsShown)
{
    fill16(320, 240, [](int x, int y) { return uint16_t((x * 7 + y * 13) & 0xFFFF); });
    show(320, 240, 16);
    char path[] = "/tmp/display_model_XXXXXX.png";
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(mmsp2_display_save_png(path), 0);
    PngImage file;
    ASSERT_TRUE(png_read(path, file));
    unlink(path);
    PngImage expected = shown();
    EXPECT_EQ(file.width, 320);
    EXPECT_EQ(file.height, 240);
    EXPECT_TRUE(file.rgb == expected.rgb);
}

TEST_F(DisplayModelTest, APngThatCannotBeWrittenFails)
{
    EXPECT_EQ(mmsp2_display_save_png("/nonexistent-folder/shot.png"), -1);
    EXPECT_EQ(mmsp2_display_save_png(nullptr), -1);
}

TEST_F(DisplayModelTest, AFrameIsOneProgrammingOfTheStartAddress)
{
    EXPECT_EQ(mmsp2_display_frames(), 0u);
    show(320, 240, 16);
    show(320, 240, 16);
    EXPECT_EQ(mmsp2_display_frames(), 2u);
    write(IO_START_A_LOW, 0x1000); // the low half alone starts no frame
    write(IO_SCALE_H, 0x400);
    EXPECT_EQ(mmsp2_display_frames(), 2u);
    mmsp2_reset();
    EXPECT_EQ(mmsp2_display_frames(), 0u);
}

} // namespace
