// io_model_test.cpp - the model's I/O block through the seam: power-on state,
// the clock registers' behaviour, read-only registers and the display setting.
#include "console_io.h"
#include "io_block.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>

#include <string>

namespace {

using namespace mmsp2;

using IoModelTest = IoBlockTest;

// A register offset with the value a case expects there; the name becomes the suffix of each
// instantiated test's name.
struct Register {
    const char *name;
    uint32_t offset;
    uint16_t value;
};

class PowerOnTest : public IoModelTest, public testing::WithParamInterface<Register> {};

TEST_P(PowerOnTest, RegisterHoldsItsPowerOnValue)
{
    // Because SetUp has already reset the model, this write goes through the seam and lands on top
    // of the power-on state, so the reset below is what must restore both registers.
    write(IO_PORT_H_OUTPUT, 0x5555); // a reset must undo this and the poke
    mmsp2_io_poke(GetParam().offset, 0x1234);
    mmsp2_reset();
    EXPECT_EQ(read(GetParam().offset), GetParam().value);
    // Port H output is checked by peek, which has no side effects, so the reset alone must have
    // brought it back to 0.
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0);
}

// The size registers hold one less than the size, so 319 and 239 stand for a 320 by 240 display,
// as the set-display cases below confirm.
const Register POWER_ON[] = {
    {"ClockEnable", IO_CLOCK_ENABLE, 0xAFFF},   {"DisplayEnable", IO_DISPLAY_ENABLE, 0x0000},
    {"MainPllSetting", IO_FPLL_SETTING, 0x4904}, {"MainPllValue", IO_FPLL_VALUE, 0x4904},
    {"SecondPllValue", IO_UPLL_VALUE, 0x0000},   {"Dividers", IO_CLOCK_DIVIDERS, 0x0000},
    {"PortHLevels", IO_PORT_H_LEVELS, 0xFFFF},   {"DisplayControl", IO_DISPLAY_CONTROL, 0x0000},
    {"DisplayWidth", IO_DISPLAY_WIDTH, 319},     {"DisplayHeight", IO_DISPLAY_HEIGHT, 239},
    {"CoprocessorControl", IO_COPROCESSOR_CONTROL, 0x0080},
    {"ClockChangeStatus", IO_CLOCK_CHANGE_STATUS, 0x0000},
};
INSTANTIATE_TEST_SUITE_P(Io, PowerOnTest, testing::ValuesIn(POWER_ON),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IoModelTest, DevicesPowerOnWithNothingPressedAndAFullBattery)
{
    // The buttons and battery are set away from their defaults before the reset, so the expected
    // values below prove that the reset restores them.
    mmsp2_set_buttons(0xFFFF);
    mmsp2_set_battery(1);
    mmsp2_reset();
    int gpio = console_open("/dev/GPIO", O_RDWR);
    int batt = console_open("/dev/batt", O_RDONLY);
    // The word starts at 1, so a read that stores nothing cannot pass as the expected 0.
    uint32_t word = 1;
    uint16_t value = 0;
    console_read(gpio, &word, sizeof word);
    console_read(batt, &value, sizeof value);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(value, 800);
}

TEST_F(IoModelTest, MainPllSettingTakesAtOnce)
{
    // A write to the main PLL setting appears in its value register on the same access, with no
    // busy period.
    write(IO_FPLL_SETTING, 0x3A04);
    EXPECT_EQ(read(IO_FPLL_VALUE), 0x3A04);
}

TEST_F(IoModelTest, SecondPllIsBusyForThreeStatusReadsThenTakesTheSetting)
{
    write(IO_UPLL_SETTING, UPLL_SETTING);
    EXPECT_EQ(mmsp2_io_peek(IO_UPLL_VALUE), 0); // not yet
    int busy_reads = 0;
    // Only reads through the seam advance the change. The peek above does not, so the count starts
    // from 0, and the bound of 100 stops a busy bit that never clears from looping for ever.
    while (read(IO_CLOCK_CHANGE_STATUS) & CLOCK_CHANGE_UPLL_BUSY)
        ASSERT_LT(++busy_reads, 100);
    EXPECT_EQ(busy_reads, 3);
    EXPECT_EQ(read(IO_UPLL_VALUE), UPLL_SETTING);
    EXPECT_EQ(mmsp2_io_peek(IO_UPLL_SETTING), UPLL_SETTING);
}

// Reads of 0x916 count with those of 0x902; each of the three still shows the
// change in progress, and the third lands it.
TEST_F(IoModelTest, SecondPllCountsValueReadsWithStatusReads)
{
    write(IO_UPLL_SETTING, UPLL_SETTING);
    EXPECT_EQ(read(IO_UPLL_VALUE), 0);
    EXPECT_EQ(read(IO_UPLL_VALUE), 0);
    EXPECT_EQ(read(IO_CLOCK_CHANGE_STATUS), CLOCK_CHANGE_UPLL_BUSY);
    EXPECT_EQ(read(IO_CLOCK_CHANGE_STATUS), 0);
    EXPECT_EQ(read(IO_UPLL_VALUE), UPLL_SETTING);
}

TEST_F(IoModelTest, InterruptPendingClearsTheBitsWritten)
{
    // A poke seeds the pending bits without the clear-on-write rule. The write of 0x0003 then
    // clears those two bits: 0x00F3 & ~0x0003 = 0x00F0.
    mmsp2_io_poke(IO_COPROCESSOR_IRQ_PENDING, 0x00F3);
    write(IO_COPROCESSOR_IRQ_PENDING, 0x0003);
    EXPECT_EQ(read(IO_COPROCESSOR_IRQ_PENDING), 0x00F0);
    write(IO_COPROCESSOR_IRQ_PENDING, 0xFFFF);
    EXPECT_EQ(read(IO_COPROCESSOR_IRQ_PENDING), 0);
}

class ReadOnlyTest : public IoModelTest, public testing::WithParamInterface<Register> {};

TEST_P(ReadOnlyTest, WriteIsDroppedAndCounted)
{
    // SetUp's reset leaves each read-only register at its power-on value, so the dropped write
    // must leave exactly that value and count one violation.
    write(GetParam().offset, 0x0101);
    EXPECT_EQ(mmsp2_io_peek(GetParam().offset), GetParam().value);
    EXPECT_EQ(mmsp2_violations(), 1u);
}

const Register READ_ONLY[] = {
    {"MainPllValue", IO_FPLL_VALUE, 0x4904}, {"SecondPllValue", IO_UPLL_VALUE, 0},
    {"Dividers", IO_CLOCK_DIVIDERS, 0},      {"PortHLevels", IO_PORT_H_LEVELS, 0xFFFF},
    {"DisplayStatus", IO_DISPLAY_STATUS, 0}, {"DisplayWidth", IO_DISPLAY_WIDTH, 319},
    {"DisplayHeight", IO_DISPLAY_HEIGHT, 239},
};
INSTANTIATE_TEST_SUITE_P(Io, ReadOnlyTest, testing::ValuesIn(READ_ONLY),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IoModelTest, PokeAndPeekHaveNoSideEffects)
{
    // A poke of the setting bypasses the write path, so the value register keeps 0x4904 instead of
    // taking 0x1104 as a seam write would.
    mmsp2_io_poke(IO_FPLL_SETTING, 0x1104);
    EXPECT_EQ(mmsp2_io_peek(IO_FPLL_VALUE), 0x4904);
    mmsp2_io_poke(IO_CLOCK_DIVIDERS, 0x0011);
    EXPECT_EQ(read(IO_CLOCK_DIVIDERS), 0x0011);
    EXPECT_EQ(mmsp2_trace_length(), 1u); // the read alone
    EXPECT_EQ(mmsp2_violations(), 0u);
}

struct DisplayCase {
    const char *name;
    // result is the return value expected from mmsp2_set_display: 0 when it accepts the display,
    // -1 when it refuses.
    int width, height, interlaced, hz;
    int result;
};

class SetDisplayTest : public IoModelTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(SetDisplayTest, SetsTheSizeRegistersOfDrivableDisplays)
{
    const DisplayCase &c = GetParam();
    mmsp2_io_poke(IO_DISPLAY_CONTROL, 0x0101); // other control bits stay
    EXPECT_EQ(mmsp2_set_display(c.width, c.height, c.interlaced, c.hz), c.result);
    bool set = c.result == 0;
    // When the call is refused, the size registers keep their power-on 319 and 239.
    EXPECT_EQ(read(IO_DISPLAY_WIDTH), set ? c.width - 1 : 319);
    EXPECT_EQ(read(IO_DISPLAY_HEIGHT), set ? c.height - 1 : 239);
    // An accepted interlaced display adds bit 0x0020 to the poked bits: 0x0101 | 0x0020 = 0x0121.
    EXPECT_EQ(read(IO_DISPLAY_CONTROL), set && c.interlaced ? 0x0121 : 0x0101);
    read(IO_DISPLAY_STATUS); // the sync bit at the rate in force
    EXPECT_EQ(mmsp2_violations(), 0u);
}

// For the bound on the refresh rate: at 83333333 Hz the period is about 12.0000000048 ns, and a
// twelfth of it is just over 1 ns. At 83333334 Hz that twelfth falls just under 1 ns.
const DisplayCase DISPLAYS[] = {
    {"Lcd", 320, 240, 0, 60, 0},
    {"Ntsc", 720, 480, 1, 60, 0},
    {"Pal", 720, 576, 1, 50, 0},
    {"LcdInterlaced", 320, 240, 1, 60, -1},
    {"NtscProgressive", 720, 480, 0, 60, -1},
    {"Vga", 640, 480, 0, 60, -1},
    {"NoRefresh", 320, 240, 0, 0, -1},
    // The blanking, a twelfth of the period, must last a nanosecond at least.
    {"FastestRefreshKept", 320, 240, 0, 83333333, 0},
    {"RefreshTooFastToKeep", 320, 240, 0, 83333334, -1},
    {"TwoGigahertz", 320, 240, 0, 2000000000, -1},
};
INSTANTIATE_TEST_SUITE_P(Display, SetDisplayTest, testing::ValuesIn(DISPLAYS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IoModelTest, OddOrOutsideOffsetsAreViolations)
{
    // Odd on purpose: the model takes the offset and never stores through it.
    console_write16(reinterpret_cast<volatile uint16_t *>(reinterpret_cast<volatile uint8_t *>(io) + 0x107), 1);
    // A single violation is counted for the odd byte offset 0x107. The peek of 0x106, the even
    // word holding that byte, shows nothing was stored, and an outside offset also peeks as 0.
    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_EQ(mmsp2_io_peek(0x106), 0);
    EXPECT_EQ(mmsp2_io_peek(0x10000), 0);
}

} // namespace
