// blitter_model_test.cpp - the model's blitter on its own: register programs
// written through the seam, pixels read back through a mapping of video
// memory, against a plain reference of what each operation must do.
#include "console_io.h"
#include "eventually.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace mmsp2;

// A picture of 16 lines of 64 bytes, placed 4 KB into video memory.
constexpr uint32_t AREA = 0x1000;
constexpr uint32_t PITCH = 64;
constexpr uint32_t LINES = 16;

struct Reg {
    uint32_t offset;
    uint32_t value;
};
using Program = std::vector<Reg>;

class BlitterModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        mmsp2_reset();
        fd = console_open("/dev/mem", O_RDWR);
        ASSERT_GE(fd, 0);
        void *v = console_mmap(nullptr, VIDEO_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, VIDEO_MEMORY_BASE);
        void *b = console_mmap(nullptr, BLITTER_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, BLITTER_BASE);
        ASSERT_NE(v, MAP_FAILED);
        ASSERT_NE(b, MAP_FAILED);
        vmem = static_cast<uint8_t *>(v);
        regs = static_cast<volatile uint32_t *>(b);
        for (uint32_t i = 0; i < PITCH * LINES; ++i)
            vmem[AREA + i] = uint8_t(i * 7 + 3); // a pattern the CPU wrote
    }
    void TearDown() override
    {
        console_munmap(vmem, VIDEO_MEMORY_SIZE);
        console_munmap(const_cast<uint32_t *>(regs), BLITTER_SIZE);
        close(fd);
    }

    void write(uint32_t offset, uint32_t value) { console_write32(regs + offset / 4, value); }
    uint32_t status() { return console_read32(regs + BLIT_STATUS / 4); }
    void start(const Program &program)
    {
        for (const Reg &r : program)
            write(r.offset, r.value);
        write(BLIT_STATUS, STATUS_START);
    }
    // Polls as a driver does; the number of reads that saw it busy.
    int wait()
    {
        int busy_reads = 0;
        while (status() & STATUS_BUSY)
            ++busy_reads;
        return busy_reads;
    }
    void run(const Program &program)
    {
        start(program);
        wait();
    }
    std::vector<uint8_t> area() const { return {vmem + AREA, vmem + AREA + PITCH * LINES}; }
    void put_pixel16(int x, int y, uint16_t value) { memcpy(vmem + AREA + y * PITCH + 2 * x, &value, 2); }

    int fd = -1;
    uint8_t *vmem = nullptr;
    volatile uint32_t *regs = nullptr;
};

uint32_t physical(uint32_t offset)
{
    return VIDEO_MEMORY_BASE + offset;
}

// The first byte of pixel (x, y) of the picture at `bits` per pixel.
uint32_t pixel_byte(int bits, int x, int y)
{
    return AREA + uint32_t(y) * PITCH + uint32_t(x * bits / 8);
}

uint32_t position(uint32_t address)
{
    return (address & 3) << BYTE_POSITION_SHIFT;
}

Program fill(int bits, int x, int y, int w, int h, uint32_t colour)
{
    uint32_t first = physical(pixel_byte(bits, x, y));
    return {{BLIT_DST_CONTROL, (bits == 16 ? DST_16BPP : 0) | position(first)},
            {BLIT_DST_ADDRESS, first & ~3u},
            {BLIT_DST_STRIDE, PITCH},
            {BLIT_SRC_CONTROL, 0},
            {BLIT_PATTERN_CONTROL, PATTERN_SOLID},
            {BLIT_COLOUR_A, colour},
            {BLIT_COLOUR_B, colour},
            {BLIT_SIZE, uint32_t(h) << SIZE_LINES_SHIFT | uint32_t(w)},
            {BLIT_CONTROL, FILL_CONTROL}};
}

// A copy of w x h pixels within the picture, from the first pixel (sx, sy) to
// (dx, dy), lines `down` (else up), each line `right` (else left).
Program copy(int bits, int sx, int sy, int dx, int dy, int w, int h, bool right, bool down, uint32_t extra = 0)
{
    uint32_t src = physical(pixel_byte(bits, sx, sy));
    uint32_t dst = physical(pixel_byte(bits, dx, dy));
    int32_t stride = down ? int32_t(PITCH) : -int32_t(PITCH);
    uint32_t control = ROP_COPY | CONTROL_ENABLE | (right ? CONTROL_LEFT_TO_RIGHT : 0) |
                       (down ? CONTROL_TOP_TO_BOTTOM : 0) | extra;
    uint32_t format = (bits == 16 ? SRC_FORMAT_16BPP : 0) | position(src);
    return {{BLIT_DST_CONTROL, (bits == 16 ? DST_16BPP : 0) | position(dst)},
            {BLIT_DST_ADDRESS, dst & ~3u},
            {BLIT_DST_STRIDE, uint32_t(stride)},
            {BLIT_PATTERN_CONTROL, 0},
            {BLIT_SIZE, uint32_t(h) << SIZE_LINES_SHIFT | uint32_t(w)},
            {BLIT_CONTROL, control},
            {BLIT_SRC_CONTROL, SRC_ENABLE | SRC_FROM_MEMORY | format},
            {BLIT_SRC_ADDRESS, src & ~3u},
            {BLIT_SRC_STRIDE, uint32_t(stride)}};
}

uint32_t get(const std::vector<uint8_t> &pic, int bits, int x, int y)
{
    uint32_t at = pixel_byte(bits, x, y) - AREA;
    return bits == 16 ? uint32_t(pic[at] | pic[at + 1] << 8) : pic[at];
}

void put(std::vector<uint8_t> &pic, int bits, int x, int y, uint32_t value)
{
    uint32_t at = pixel_byte(bits, x, y) - AREA;
    pic[at] = uint8_t(value);
    if (bits == 16)
        pic[at + 1] = uint8_t(value >> 8);
}

// ---- Fills at each byte position ------------------------------------------

struct FillCase {
    const char *name;
    int bits, x, y, w, h;
};

class FillTest : public BlitterModelTest, public testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, ChangesExactlyTheRectangleAtCompletion)
{
    const FillCase &c = GetParam();
    std::vector<uint8_t> expected = area();
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x)
            put(expected, c.bits, x, y, 0xA55A);

    std::vector<uint8_t> before = area();
    mmsp2_blitter_hold(1); // running until released, however slow the host
    start(fill(c.bits, c.x, c.y, c.w, c.h, 0xA55A));
    EXPECT_EQ(area(), before) << "pixels reached memory before completion";
    mmsp2_blitter_hold(0);
    wait();
    EXPECT_EQ(area(), expected);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

const FillCase FILLS[] = {
    {"bits8_position0", 8, 0, 1, 5, 2},  {"bits8_position1", 8, 1, 2, 6, 3},
    {"bits8_position2", 8, 2, 0, 7, 1},  {"bits8_position3", 8, 3, 4, 9, 5},
    {"bits16_position0", 16, 2, 1, 5, 2}, {"bits16_position2", 16, 3, 2, 10, 2},
    {"bits16_whole_lines", 16, 0, 0, 32, 16},
};
INSTANTIATE_TEST_SUITE_P(Model, FillTest, testing::ValuesIn(FILLS),
                         [](const testing::TestParamInfo<FillCase> &i) { return std::string(i.param.name); });

// ---- Copies: byte positions, directions, overlap --------------------------

struct CopyCase {
    const char *name;
    int bits, sx, sy, dx, dy, w, h;
    bool right, down;
};

class CopyTest : public BlitterModelTest, public testing::WithParamInterface<CopyCase> {};

// The programmed direction read as a plain forward loop: each pixel is read
// just before it is written, so a copy that runs into its own overlap smears.
std::vector<uint8_t> forward_copy(std::vector<uint8_t> pic, const CopyCase &c)
{
    for (int i = 0; i < c.h; ++i)
        for (int j = 0; j < c.w; ++j) {
            int di = c.down ? i : -i, dj = c.right ? j : -j;
            put(pic, c.bits, c.dx + dj, c.dy + di, get(pic, c.bits, c.sx + dj, c.sy + di));
        }
    return pic;
}

TEST_P(CopyTest, RunsInTheProgrammedDirection)
{
    const CopyCase &c = GetParam();
    std::vector<uint8_t> expected = forward_copy(area(), c);
    run(copy(c.bits, c.sx, c.sy, c.dx, c.dy, c.w, c.h, c.right, c.down));
    EXPECT_EQ(area(), expected);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

// Rectangles are given by their first pixel: the bottom-right one for a copy
// that runs left and up.
const CopyCase COPIES[] = {
    {"bits8_position0_to_3", 8, 0, 0, 35, 8, 9, 4, true, true},
    {"bits8_position1_to_2", 8, 5, 1, 42, 9, 13, 3, true, true},
    {"bits8_position2_to_0", 8, 6, 2, 40, 10, 11, 5, true, true},
    {"bits8_position3_to_1", 8, 7, 0, 33, 11, 3, 2, true, true},
    {"bits16_upper_to_lower", 16, 1, 0, 18, 9, 7, 4, true, true},
    {"bits16_lower_to_upper", 16, 2, 1, 21, 8, 6, 5, true, true},
    {"bits16_upper_to_upper", 16, 3, 3, 25, 10, 5, 3, true, true},
    // Overlap within one picture, run as the driver runs it: right and down
    // from the bottom-right pixel, left and up from the top-left.
    {"bits16_overlap_right_down", 16, 9, 4, 12, 6, 10, 5, false, false},
    {"bits16_overlap_left_up", 16, 5, 6, 3, 4, 10, 5, true, true},
    // Directions that run into the overlap: the copy smears as the loop does.
    {"bits8_overlap_left_run_leftwards", 8, 30, 3, 20, 3, 21, 1, false, true},
    {"bits16_overlap_right_run_forward", 16, 2, 2, 5, 2, 12, 1, true, true},
    {"bits8_overlap_down_run_downwards", 8, 4, 1, 4, 3, 8, 6, true, true},
};
INSTANTIATE_TEST_SUITE_P(Model, CopyTest, testing::ValuesIn(COPIES),
                         [](const testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

TEST_F(BlitterModelTest, OverlappingCopyProgrammedAgainstTheOverlapEqualsMemmove)
{
    // One line of 16-bit pixels moved right by 3 within itself, run from its
    // last pixel leftwards: the same as memmove.
    std::vector<uint8_t> expected = area();
    memmove(expected.data() + 2 * PITCH + 3 * 2, expected.data() + 2 * PITCH, 20 * 2);
    run(copy(16, 19, 2, 22, 2, 20, 1, false, true));
    EXPECT_EQ(area(), expected);
}

TEST_F(BlitterModelTest, ColourKeyLeavesKeyedPixelsAlone)
{
    for (int x = 0; x < 8; ++x)
        put_pixel16(x, 0, x % 3 == 0 ? 0xF81F : 0x1000 + x);
    std::vector<uint8_t> expected = area();
    for (int x = 0; x < 8; ++x)
        if (x % 3 != 0)
            put(expected, 16, 10 + x, 5, 0x1000 + x);
    run(copy(16, 0, 0, 10, 5, 8, 1, true, true, CONTROL_COLOUR_KEY | 0xF81Fu << CONTROL_KEY_SHIFT));
    EXPECT_EQ(area(), expected);
}

TEST_F(BlitterModelTest, EightBitColourKeyComparesTheLowByte)
{
    vmem[AREA] = 0x1F;
    vmem[AREA + 1] = 0x20;
    std::vector<uint8_t> expected = area();
    expected[PITCH + 1] = 0x20;
    run(copy(8, 0, 0, 0, 1, 2, 1, true, true, CONTROL_COLOUR_KEY | 0xF81Fu << CONTROL_KEY_SHIFT));
    EXPECT_EQ(area(), expected);
}

// ---- Strides, directions and the ends of video memory ----------------------

// An operation given by the byte offsets (from the start of video memory) of
// its first pixels and its signed strides, so that lines may overlap one
// another, start at odd bytes, or touch the first and last byte.
struct LineCase {
    const char *name;
    int bits;
    bool is_fill;
    int64_t src, src_stride; // unused by a fill
    int64_t dst, dst_stride;
    int w, h;
    bool right;
    bool keyed; // on KEY
    uint32_t colour; // of a fill
};

constexpr uint32_t KEY = 0x3C3C;
constexpr uint32_t END = VIDEO_MEMORY_SIZE;

class LineTest : public BlitterModelTest, public testing::WithParamInterface<LineCase> {};

// The operation pixel by pixel in its order, over a copy of video memory.
void reference(std::vector<uint8_t> &memory, const LineCase &c, uint32_t colour)
{
    int size = c.bits / 8;
    for (int i = 0; i < c.h; ++i)
        for (int j = 0; j < c.w; ++j) {
            int64_t across = (c.right ? j : -j) * size;
            uint8_t *d = memory.data() + c.dst + i * c.dst_stride + across;
            uint32_t value = colour;
            if (!c.is_fill) {
                const uint8_t *s = memory.data() + c.src + i * c.src_stride + across;
                value = size == 2 ? uint32_t(s[0] | s[1] << 8) : s[0];
            }
            if (c.keyed && value == (size == 2 ? KEY : KEY & 0xFF))
                continue;
            d[0] = uint8_t(value);
            if (size == 2)
                d[1] = uint8_t(value >> 8);
        }
}

TEST_P(LineTest, EndsAsThePixelLoopDoes)
{
    const LineCase &c = GetParam();
    // Every byte different from its neighbours, with a few keyed pixels.
    for (uint32_t i = 0; i < END; ++i)
        vmem[i] = uint8_t(i * 7 + 3);
    for (uint32_t i = 0; i + 1 < END; i += 10) {
        vmem[i] = KEY & 0xFF;
        vmem[i + 1] = KEY >> 8;
    }
    std::vector<uint8_t> expected(vmem, vmem + END);
    reference(expected, c, c.colour);

    uint32_t dst = physical(uint32_t(c.dst)), src = physical(uint32_t(c.src));
    uint32_t depth = c.bits == 16 ? DST_16BPP : 0;
    uint32_t control = (c.is_fill ? ROP_PATTERN : ROP_COPY) | CONTROL_ENABLE | (c.right ? CONTROL_LEFT_TO_RIGHT : 0) |
                       (c.dst_stride >= 0 ? CONTROL_TOP_TO_BOTTOM : 0) |
                       (c.keyed ? CONTROL_COLOUR_KEY | KEY << CONTROL_KEY_SHIFT : 0);
    Program program = {{BLIT_DST_CONTROL, depth | position(dst)},
                       {BLIT_DST_ADDRESS, dst & ~3u},
                       {BLIT_DST_STRIDE, uint32_t(int32_t(c.dst_stride))},
                       {BLIT_PATTERN_CONTROL, c.is_fill ? PATTERN_SOLID : 0},
                       {BLIT_COLOUR_A, c.colour},
                       {BLIT_SIZE, uint32_t(c.h) << SIZE_LINES_SHIFT | uint32_t(c.w)},
                       {BLIT_CONTROL, control}};
    if (!c.is_fill)
        program.insert(program.end(), {{BLIT_SRC_CONTROL, SRC_ENABLE | SRC_FROM_MEMORY |
                                                              (c.bits == 16 ? SRC_FORMAT_16BPP : 0) | position(src)},
                                       {BLIT_SRC_ADDRESS, src & ~3u},
                                       {BLIT_SRC_STRIDE, uint32_t(int32_t(c.src_stride))}});
    run(program);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), vmem)) << "first difference at byte "
        << std::mismatch(expected.begin(), expected.end(), vmem).first - expected.begin();
}

const LineCase LINES_CASES[] = {
    // Odd widths, and a 16-bit colour whose two bytes are the same.
    {"bits8_fill_odd_width_upwards_leftwards", 8, true, 0, 0, AREA + 9 * PITCH + 20, -int64_t(PITCH), 13, 9, false, false, 0xA55A},
    {"bits16_fill_lines_overlap_each_other", 16, true, 0, 0, AREA + 2, 6, 7, 5, true, false, 0xA55A},
    {"bits16_fill_odd_stride", 16, true, 0, 0, AREA, 65, 3, 4, true, false, 0xA55A},
    {"bits16_fill_colour_bytes_alike", 16, true, 0, 0, AREA + 6, 64, 9, 3, true, false, 0x4242},
    {"bits8_fill_zero_stride", 8, true, 0, 0, AREA + 5, 0, 11, 3, true, false, 0xA55A},
    // Copies of one depth with odd and negative strides, and lines whose
    // source and destination overlap differently from line to line.
    {"bits16_copy_odd_strides", 16, false, AREA, 65, AREA + 600, 63, 7, 5, true, false, 0xA55A},
    {"bits16_copy_source_at_odd_bytes", 16, false, AREA + 200, 1, AREA + 202, 2, 6, 4, true, false, 0xA55A},
    {"bits16_copy_overlap_changes_by_line", 16, false, AREA + 100, 64, AREA + 104, 60, 9, 4, true, false, 0xA55A},
    {"bits8_copy_overlap_changes_by_line_leftwards", 8, false, AREA + 140, 64, AREA + 137, 66, 11, 6, false, false, 0xA55A},
    {"bits8_copy_odd_width_negative_strides", 8, false, AREA + 15 * PITCH + 30, -int64_t(PITCH), AREA + 10 * PITCH + 3,
     -int64_t(PITCH) - 1, 21, 7, true, false, 0xA55A},
    {"bits16_keyed_copy_lines_overlap", 16, false, AREA, 20, AREA + 12, 4, 8, 6, true, true, 0xA55A},
    // Keyed copies of lines longer than a block of pixels, running away from
    // their overlap or into it, each way.
    {"bits16_keyed_overlap_run_away_leftwards", 16, false, AREA + 100, 64, AREA + 106, 64, 21, 3, false, true, 0xA55A},
    {"bits16_keyed_overlap_run_into_rightwards", 16, false, AREA + 100, 64, AREA + 104, 64, 20, 3, true, true, 0xA55A},
    {"bits8_keyed_overlap_run_away_rightwards", 8, false, AREA + 40, 64, AREA + 35, 64, 37, 4, true, true, 0xA55A},
    {"bits8_keyed_overlap_run_into_leftwards", 8, false, AREA + 240, 64, AREA + 230, 64, 35, 2, false, true, 0xA55A},
    {"bits16_keyed_apart_odd_width", 16, false, AREA, 70, AREA + 400, 66, 29, 5, true, true, 0xA55A},
    // The first and last bytes of video memory.
    {"bits16_fill_ends_at_the_last_byte", 16, true, 0, 0, END - 64 - 10, 64, 5, 2, true, false, 0xA55A},
    {"bits8_fill_leftwards_from_the_last_byte", 8, true, 0, 0, END - 1, -128, 7, 3, false, false, 0xA55A},
    {"bits8_copy_first_bytes_to_last", 8, false, 0, 1, END - 5, 1, 5, 1, true, false, 0xA55A},
    {"bits16_copy_last_pixel_leftwards_to_first", 16, false, END - 2, -2, 4, 2, 3, 2, false, false, 0xA55A},
    {"bits16_keyed_copy_from_first_to_last", 16, false, 0, 10, END - 16 - 10 * 3, 10, 8, 4, true, true, 0xA55A},
};
INSTANTIATE_TEST_SUITE_P(Model, LineTest, testing::ValuesIn(LINES_CASES),
                         [](const testing::TestParamInfo<LineCase> &i) { return std::string(i.param.name); });

// ---- 1-bit sources --------------------------------------------------------

struct ExpandCase {
    const char *name;
    uint32_t bit_index; // of the first pixel in its word
    bool right;
    bool keyed;
};

class ExpandTest : public BlitterModelTest, public testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandTest, SetBitsTakeTheFirstColourClearBitsTheSecond)
{
    const ExpandCase &c = GetParam();
    // Two lines of 1-bit pixels, 8 bytes a line, at the start of the picture.
    const uint8_t bitmap[2][8] = {{0xA5, 0x0F, 0x81, 0x3C, 0xFF, 0x00, 0x5A, 0xC3},
                                  {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};
    memcpy(vmem + AREA, bitmap[0], 8);
    memcpy(vmem + AREA + PITCH, bitmap[1], 8);
    const int w = 20, dx = 4, dy = 8;
    std::vector<uint8_t> expected = area();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < w; ++j) {
            int index = int(c.bit_index) + (c.right ? j : -j);
            bool set = (bitmap[i][index / 8] >> (7 - index % 8)) & 1;
            if (c.keyed && set)
                continue; // the key is the first colour
            put(expected, 16, dx + (c.right ? j : -j), dy + i, set ? 0x07E0 : 0x001F);
        }

    uint32_t control = ROP_COPY | CONTROL_ENABLE | CONTROL_TOP_TO_BOTTOM | (c.right ? CONTROL_LEFT_TO_RIGHT : 0) |
                       (c.keyed ? CONTROL_COLOUR_KEY | 0x07E0u << CONTROL_KEY_SHIFT : 0);
    uint32_t dst = physical(pixel_byte(16, dx, dy));
    run({{BLIT_DST_CONTROL, DST_16BPP | position(dst)},
         {BLIT_DST_ADDRESS, dst & ~3u},
         {BLIT_DST_STRIDE, PITCH},
         {BLIT_COLOUR_A, 0x07E0},
         {BLIT_COLOUR_B, 0x001F},
         {BLIT_PATTERN_CONTROL, 0},
         {BLIT_SIZE, 2u << SIZE_LINES_SHIFT | w},
         {BLIT_CONTROL, control},
         {BLIT_SRC_CONTROL, SRC_ENABLE | SRC_FROM_MEMORY | SRC_FORMAT_1BPP | c.bit_index},
         {BLIT_SRC_ADDRESS, physical(AREA)},
         {BLIT_SRC_STRIDE, PITCH}});
    EXPECT_EQ(area(), expected);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

const ExpandCase EXPANDS[] = {
    {"from_bit0", 0, true, false},
    {"from_bit11", 11, true, false},
    {"leftwards_from_bit31", 31, false, false},
    {"keyed_on_the_first_colour", 5, true, true},
};
INSTANTIATE_TEST_SUITE_P(Model, ExpandTest, testing::ValuesIn(EXPANDS),
                         [](const testing::TestParamInfo<ExpandCase> &i) { return std::string(i.param.name); });

// ---- Operations that change nothing ---------------------------------------

TEST_F(BlitterModelTest, KeepDestinationChangesNoPixel)
{
    std::vector<uint8_t> before = area();
    Program flush = {{BLIT_DST_CONTROL, FLUSH_DST_CONTROL}, {BLIT_DST_ADDRESS, physical(AREA)},
                     {BLIT_DST_STRIDE, 0},                  {BLIT_SRC_CONTROL, FLUSH_SRC_CONTROL},
                     {BLIT_PATTERN_CONTROL, 0},             {BLIT_SIZE, uint32_t(LINES) << SIZE_LINES_SHIFT | 32},
                     {BLIT_CONTROL, FLUSH_CONTROL}};
    run(flush);
    EXPECT_EQ(area(), before);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

struct RefusedCase {
    const char *name;
    Program program;
    const char *reason;
};

class RefusedTest : public BlitterModelTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, CountsAViolationAndChangesNothing)
{
    std::vector<uint8_t> before = area();
    run(GetParam().program);
    EXPECT_EQ(area(), before);
    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_STREQ(mmsp2_last_violation(), GetParam().reason);
}

Program with(Program p, uint32_t offset, uint32_t value)
{
    p.push_back({offset, value});
    return p;
}

const RefusedCase REFUSED[] = {
    {"unknown_raster_operation", with(fill(16, 0, 0, 4, 4, 0x1234), BLIT_CONTROL, CONTROL_ENABLE | 0x66),
     "blitter started with an unknown raster operation"},
    {"destination_below_video_memory", with(fill(8, 0, 0, 4, 1, 1), BLIT_DST_ADDRESS, VIDEO_MEMORY_BASE - 4),
     "blitter operation outside video memory"},
    {"destination_runs_past_the_end",
     with(fill(16, 0, 0, 4, 2, 1), BLIT_DST_ADDRESS, VIDEO_MEMORY_BASE + VIDEO_MEMORY_SIZE - 8),
     "blitter operation outside video memory"},
    {"upward_stride_leaves_video_memory", with(fill(8, 0, 0, 4, 2, 1), BLIT_DST_STRIDE, uint32_t(-0x2000)),
     "blitter operation outside video memory"},
    {"source_outside_video_memory", with(copy(16, 0, 0, 8, 8, 4, 4, true, true), BLIT_SRC_ADDRESS, 0x03000000),
     "blitter operation outside video memory"},
};
INSTANTIATE_TEST_SUITE_P(Model, RefusedTest, testing::ValuesIn(REFUSED),
                         [](const testing::TestParamInfo<RefusedCase> &i) { return std::string(i.param.name); });

// ---- Timing, hold and writes while busy ------------------------------------

TEST_F(BlitterModelTest, PollingEndsWithinAFewReads)
{
    // The operation also completes by time, after some tens of microseconds:
    // a read that comes sooner finds it busy, and a slow (loaded) host may
    // find it done at the first read.
    auto before_start = std::chrono::steady_clock::now();
    start(fill(16, 0, 0, 32, 16, 0xFFFF));
    int busy_reads = (status() & STATUS_BUSY) ? 1 : 0;
    if (std::chrono::steady_clock::now() - before_start < std::chrono::microseconds(50)) {
        EXPECT_EQ(busy_reads, 1) << "a read right after the start finds the blitter busy";
    }
    if (busy_reads)
        busy_reads += wait();
    EXPECT_LE(busy_reads, 16);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), 0u);
}

TEST_F(BlitterModelTest, AnOperationNobodyPollsIsDoneAfterAShortTime)
{
    start(fill(8, 0, 0, 4, 1, 0x55));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(vmem[AREA], 0x55);
}

// Nothing touches the blitter after the start: the status (peeked, which
// completes nothing) goes idle and the pixels are in video memory for the
// CPU's plain loads.
TEST_F(BlitterModelTest, AnOperationCompletesByItselfOnceItsTimeHasPassed)
{
    std::vector<uint8_t> expected = area();
    for (int x = 0; x < 32; ++x)
        put(expected, 16, x, 2, 0x1357);
    start(fill(16, 0, 2, 32, 1, 0x1357));
    EXPECT_TRUE(eventually([] { return mmsp2_blitter_peek(BLIT_STATUS) == 0; }));
    EXPECT_EQ(area(), expected);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

// The parent's completion thread is not in a forked child; the child's
// operations complete by themselves all the same.
TEST_F(BlitterModelTest, AForkedChildsOperationCompletesByItself)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not start threads in the child of a multi-threaded fork";
#elif defined(__arm__)
    GTEST_SKIP() << "qemu-user, which runs the ARM build, fails to start a thread in the child of a "
                    "multi-threaded fork";
#endif
    start(fill(8, 0, 0, 4, 1, 0x11));
    ASSERT_TRUE(eventually([] { return mmsp2_blitter_peek(BLIT_STATUS) == 0; }));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        start(fill(8, 0, 5, 10, 1, 0x77));
        bool done = eventually([] { return mmsp2_blitter_peek(BLIT_STATUS) == 0; });
        _exit(done && vmem[AREA + 5 * PITCH + 9] == 0x77 ? 0 : 1);
    }
    int status = 0;
    bool ended = eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the child hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// An operation belongs to the process that started it. Held, it is still
// running at the fork; the child's release of the hold and its status read
// carry nothing out, and the parent's completion carries it out once.
TEST_F(BlitterModelTest, AnOperationStartedBeforeAForkIsCarriedOutOnceByTheParent)
{
    for (int x = 0; x < 32; ++x)
        put_pixel16(x, 0, uint16_t(x));
    mmsp2_blitter_hold(1);
    start(copy(16, 1, 0, 0, 0, 31, 1, true, true)); // pixels 1..31 onto 0..30
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        mmsp2_blitter_hold(0);
        _exit(status() == 0 && mmsp2_blitter_peek(BLIT_STATUS) == 0 ? 0 : 1);
    }
    int child_status = 0;
    ASSERT_EQ(waitpid(child, &child_status, 0), child);
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0) << "the child's blitter was busy";
    EXPECT_EQ(get(area(), 16, 0, 0), 0u) << "the child carried the parent's operation out";
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), STATUS_BUSY);
    mmsp2_blitter_hold(0);
    wait();
    for (int x = 0; x < 31; ++x)
        ASSERT_EQ(get(area(), 16, x, 0), uint32_t(x + 1)) << "pixel " << x;
    EXPECT_EQ(get(area(), 16, 31, 0), 31u);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

// Nor does a child's operation reach the parent's registers: held in the
// child, it leaves the parent's blitter idle and its registers as they were.
TEST_F(BlitterModelTest, AForkedChildsOperationLeavesTheParentsBlitterAlone)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        mmsp2_blitter_hold(1);
        start(fill(16, 0, 0, 4, 1, 0x1111));
        _exit(status() == STATUS_BUSY && mmsp2_blitter_peek(BLIT_STATUS) == STATUS_BUSY ? 0 : 1);
    }
    int child_status = 0;
    ASSERT_EQ(waitpid(child, &child_status, 0), child);
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0) << "the child's blitter was idle";
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), 0u);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_A), 0u);
    EXPECT_EQ(status(), 0u);
    run(fill(16, 0, 0, 4, 1, 0x2222));
    EXPECT_EQ(get(area(), 16, 3, 0), 0x2222u);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

// Released from the hold, an operation that nobody polls completes by
// itself: the release schedules its completion.
TEST_F(BlitterModelTest, AnOperationReleasedFromTheHoldCompletesByItself)
{
    mmsp2_blitter_hold(1);
    start(fill(16, 0, 0, 4, 1, 0x2468));
    mmsp2_blitter_hold(0);
    EXPECT_TRUE(eventually([] { return mmsp2_blitter_peek(BLIT_STATUS) == 0; }));
    EXPECT_EQ(get(area(), 16, 3, 0), 0x2468u);
}

// Each of several operations that nobody polls completes by itself, those
// after the first (and after one that was polled) included: by then the
// completion thread waits for a start to wake it.
TEST_F(BlitterModelTest, EveryOperationNobodyPollsCompletesByItself)
{
    run(fill(16, 0, 0, 4, 1, 0x1000));
    for (int line = 1; line < 4; ++line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // time for the thread to go idle
        start(fill(16, 0, line, 4, 1, 0x1000u + uint32_t(line)));
        ASSERT_TRUE(eventually([] { return mmsp2_blitter_peek(BLIT_STATUS) == 0; })) << "line " << line;
        EXPECT_EQ(get(area(), 16, 3, line), 0x1000u + uint32_t(line));
    }
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

TEST_F(BlitterModelTest, HoldKeepsItBusyUntilReleased)
{
    std::vector<uint8_t> before = area();
    mmsp2_blitter_hold(1);
    start(fill(16, 0, 0, 4, 4, 0x1234));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(status(), STATUS_BUSY);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(status(), STATUS_BUSY);
    EXPECT_EQ(area(), before);
    auto released = std::chrono::steady_clock::now();
    mmsp2_blitter_hold(0);
    // Its time starts again at the release, so a look that comes sooner than
    // the shortest operation takes finds it busy (a slow host may not).
    bool busy = mmsp2_blitter_peek(BLIT_STATUS) == STATUS_BUSY;
    if (std::chrono::steady_clock::now() - released < std::chrono::microseconds(50)) {
        EXPECT_TRUE(busy) << "the release itself completes nothing";
    }
    wait();
    EXPECT_EQ(get(area(), 16, 3, 3), 0x1234u);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

TEST_F(BlitterModelTest, AStartWhileBusyIsAViolationAndIsDropped)
{
    mmsp2_blitter_hold(1);
    start(fill(16, 0, 0, 4, 1, 0x1111));
    write(BLIT_STATUS, STATUS_START);
    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_STREQ(mmsp2_last_violation(), "blitter started while busy");
    mmsp2_blitter_hold(0);
    wait();
    EXPECT_EQ(status(), 0u) << "the second start left nothing running";
}

TEST_F(BlitterModelTest, ARegisterWriteWhileBusyIsAViolationAndIsDropped)
{
    mmsp2_blitter_hold(1);
    start(fill(16, 0, 0, 4, 1, 0x1111));
    write(BLIT_COLOUR_A, 0x2222);
    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_STREQ(mmsp2_last_violation(), "blitter register written while busy");
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_COLOUR_A), 0x1111u);
    mmsp2_blitter_hold(0);
    wait();
    EXPECT_EQ(get(area(), 16, 0, 0), 0x1111u);
}

TEST_F(BlitterModelTest, TheOperationUsesTheRegistersAsTheyStoodAtTheStart)
{
    start(fill(16, 0, 0, 2, 1, 0x4321));
    wait();
    // Registers keep their values: a second start repeats the operation.
    put_pixel16(0, 0, 0);
    write(BLIT_STATUS, STATUS_START);
    wait();
    EXPECT_EQ(get(area(), 16, 0, 0), 0x4321u);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_SIZE), 1u << SIZE_LINES_SHIFT | 2);
}

TEST_F(BlitterModelTest, TheCpuAndTheBlitterShareVideoMemory)
{
    // Written by the CPU through this mapping, read back by the model's API
    // and copied by the blitter.
    put_pixel16(0, 0, 0xBEEF);
    uint16_t seen = 0;
    ASSERT_EQ(mmsp2_memory_read(physical(AREA), &seen, 2), 0);
    EXPECT_EQ(seen, 0xBEEF);
    run(copy(16, 0, 0, 0, 1, 1, 1, true, true));
    EXPECT_EQ(get(area(), 16, 0, 1), 0xBEEFu);
}

} // namespace
