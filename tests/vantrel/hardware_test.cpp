// hardware_test.cpp - the clock, ARM940T, port H and battery calls on the
// console model, their register accesses, and their failure paths.
#include "../platform/io_block.h"
#include "../platform/trace.h"
#include "capture.h"
#include "console_io.h"
#include "descriptors.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"
#include "vantrel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mmsp2;

// Every hardware test derives from this fixture, so each one starts from a freshly reset console
// model.
class HardwareTest : public testing::Test {
protected:
    // Tests that poke registers before anything is mapped depend on this reset for the power-on
    // values they expect later, such as 0xAFFF in the clock-enable register and 0x4904 in the main
    // PLL setting.
    void SetUp() override { mmsp2_reset(); }

    // Maps the block for the primitives and starts the trace afresh.
    static void mapped()
    {
        // Only the low-level primitives need an explicit mapping; the higher calls map on their
        // own, as the tests that skip this helper show.
        hw_map_registers();
        ASSERT_NE(hw_registers16, nullptr);
        // Cleared after mapping, so that a test's trace holds only the accesses of the calls it
        // checks.
        mmsp2_trace_clear();
    }
};

// Reads the coprocessor window through the model rather than through a mapping. A nonzero return
// marks the test as failed but still hands back the buffer.
std::vector<uint8_t> window_bytes(uint32_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(mmsp2_memory_read(COPROCESSOR_BASE + offset, bytes.data(), length), 0);
    return bytes;
}

// ---- Clocks -------------------------------------------------------------------

struct ClockWrite {
    const char *name;
    int mhz;
    uint16_t setting; // 0x910 afterwards; 0x1111 is the value before
};

class ClockWriteTest : public HardwareTest, public testing::WithParamInterface<ClockWrite> {};

TEST_P(ClockWriteTest, WritesTheMainPllSetting)
{
    mapped();
    mmsp2_io_poke(IO_FPLL_SETTING, 0x1111);
    hw_write_cpu_clock(GetParam().mhz);
    EXPECT_EQ(mmsp2_io_peek(IO_FPLL_SETTING), GetParam().setting);
    // A valid request gives exactly one write of the new setting. An invalid one leaves 0x1111 and
    // produces no access at all, so the range check comes before any register is touched.
    if (GetParam().setting == 0x1111)
        EXPECT_TRUE(trace().empty());
    else
        EXPECT_EQ(trace(), std::vector<Access>{io_write_of(IO_FPLL_SETTING, GetParam().setting)});
}

// The settings fit M = request·3/7372800, rounded down, less 8, placed in the high byte above
// 0x04. For 200 MHz this gives 81 − 8 = 73 = 0x49, hence 0x4904; 20 gives 8 − 8 = 0, and 648 gives
// 263 − 8 = 255. The values 19 and 649 fall outside 0..255, and negative or INT_MAX requests also
// leave the register alone.
const ClockWrite CLOCK_WRITES[] = {
    {"Mhz200", 200, 0x4904}, {"Lowest20", 20, 0x0004},     {"Highest648", 648, 0xFF04},
    {"Below19", 19, 0x1111}, {"Above649", 649, 0x1111},    {"Negative", -200, 0x1111},
    {"Huge", INT_MAX, 0x1111},
};
INSTANTIATE_TEST_SUITE_P(Clock, ClockWriteTest, testing::ValuesIn(CLOCK_WRITES),
                         [](const auto &info) { return std::string(info.param.name); });

struct ClockRead {
    const char *name;
    uint16_t value;    // 0x912
    uint16_t dividers; // 0x91C
    uint32_t cpu_hz;
    uint32_t coprocessor_hz;
    uint32_t mhz;
};

class ClockReadTest : public HardwareTest, public testing::WithParamInterface<ClockRead> {};

// The divider calls return the raw three-bit fields of the divider register: bits 0–2 for the CPU
// and bits 3–5 for the coprocessor. The Hz values in the table below are divided by field + 1.
TEST_P(ClockReadTest, DecodesPllAndDividers)
{
    const ClockRead &c = GetParam();
    mapped();
    mmsp2_io_poke(IO_FPLL_VALUE, c.value);
    mmsp2_io_poke(IO_CLOCK_DIVIDERS, c.dividers);
    EXPECT_EQ(hw_read_cpu_clock_hz(), c.cpu_hz);
    EXPECT_EQ(hw_read_coprocessor_clock_hz(), c.coprocessor_hz);
    EXPECT_EQ(hw_cpu_clock_divider(), c.dividers & 7u);
    EXPECT_EQ(hw_coprocessor_clock_divider(), (c.dividers >> 3) & 7u);
    uint32_t mhz = 0;
    // Besides its fixed line of output, hw_get_cpu_clock_mhz truncates Hz to whole MHz, so
    // 199065600 becomes 199.
    EXPECT_EQ(capture_stdout([&] { mhz = hw_get_cpu_clock_mhz(); }), "Getting 920t clock...\n");
    EXPECT_EQ(mhz, c.mhz);
}

// The expected rates fit (M + 8)·7372800 / ((P + 2)·2^S), with M in bits 8–15, P in bits 2–7 and S
// in bits 0–1. For example, 0x4904 gives 81·7372800/3 = 199065600. For the dividers, 0x0001 halves
// the CPU rate, 0x0010 sets the coprocessor field to 2 for a third, and 0x0007 divides the CPU
// rate of 646348800 by 8.
const ClockRead CLOCK_READS[] = {
    {"Undivided", 0x4904, 0x0000, 199065600, 199065600, 199},
    {"CpuHalved", 0x4904, 0x0001, 99532800, 199065600, 199},
    {"CoprocessorThird", 0x4904, 0x0010, 199065600, 66355200, 199},
    {"Lowest", 0x0004, 0x0000, 19660800, 19660800, 19},
    {"Highest", 0xFF04, 0x0007, 80793600, 646348800, 646},
    // P = 3, S = 1: the S field halves the output
    {"PostDivided", 0x4905, 0x0000, 99532800, 99532800, 99},
};
INSTANTIATE_TEST_SUITE_P(Clock, ClockReadTest, testing::ValuesIn(CLOCK_READS),
                         [](const auto &info) { return std::string(info.param.name); });

// 0x4905 decodes as M = 0x49 + 8 = 81, P = 1 + 2 = 3 and S = 1. The read leaves these fields in
// globals, and it reads the PLL value before the divider register.
TEST_F(HardwareTest, ClockReadKeepsTheDecodedFields)
{
    mapped();
    mmsp2_io_poke(IO_FPLL_VALUE, 0x4905);
    hw_read_cpu_clock_hz();
    EXPECT_EQ(hw_pll_m, 81u);
    EXPECT_EQ(hw_pll_p, 3u);
    EXPECT_EQ(hw_pll_s, 1u);
    EXPECT_EQ(trace(), (std::vector<Access>{io_read_of(IO_FPLL_VALUE, 0x4905), io_read_of(IO_CLOCK_DIVIDERS, 0)}));
}

TEST_F(HardwareTest, SetClockPrintsAndWritesWithoutReading)
{
    // No mapped() call here. The trace is a single setting write with no read of the current
    // value, and afterwards the model reports the new setting as the PLL's value.
    EXPECT_EQ(capture_stdout([] { hw_set_cpu_clock_mhz(200); }), "Setting 920t clock to 200 Mhz...\n");
    EXPECT_EQ(trace(), std::vector<Access>{io_write_of(IO_FPLL_SETTING, 0x4904)});
    EXPECT_EQ(mmsp2_io_peek(IO_FPLL_VALUE), 0x4904);
}

TEST_F(HardwareTest, SetClockOutOfRangePrintsAndLeavesTheClock)
{
    // The message is printed before the range check, so it appears even though nothing is accessed
    // and the power-on setting stays.
    EXPECT_EQ(capture_stdout([] { hw_set_cpu_clock_mhz(1000); }), "Setting 920t clock to 1000 Mhz...\n");
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(mmsp2_io_peek(IO_FPLL_SETTING), 0x4904);
}

TEST_F(HardwareTest, SetThenGetClockRoundTrips)
{
    uint32_t mhz = 0;
    capture_stdout([&] {
        hw_set_cpu_clock_mhz(150);
        mhz = hw_get_cpu_clock_mhz();
    });
    // Worked example: 150e6·3/7372800 = 61.03, which rounds down to M = 61, and 61·7372800/3 =
    // 149913600 Hz, read back as 149 MHz.
    EXPECT_EQ(mhz, 149u); // the PLL's output is at most the request
}

TEST_F(HardwareTest, SecondPllWaitsForTheChange)
{
    mapped();
    // The second trace entry shows the status register reporting busy, so the wait loop ran before
    // the final readback of the value.
    hw_program_upll();
    EXPECT_EQ(mmsp2_io_peek(IO_UPLL_VALUE), UPLL_SETTING);
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_CHANGE_STATUS) & CLOCK_CHANGE_UPLL_BUSY, 0);
    std::vector<Access> t = trace();
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t.front(), io_write_of(IO_UPLL_SETTING, UPLL_SETTING));
    EXPECT_EQ(t[1], io_read_of(IO_CLOCK_CHANGE_STATUS, CLOCK_CHANGE_UPLL_BUSY)); // the wait saw it busy
    EXPECT_EQ(t.back(), io_read_of(IO_UPLL_VALUE, UPLL_SETTING));
}

TEST_F(HardwareTest, ClockEnableTest)
{
    // Only the exact power-on value counts as default. 0xBFFF differs in one high bit and 0xAFFE
    // in bit 0, and both give 0.
    EXPECT_EQ(hw_clock_enable_is_default(), 1); // power-on 0xAFFF
    mmsp2_io_poke(IO_CLOCK_ENABLE, 0xBFFF);
    EXPECT_EQ(hw_clock_enable_is_default(), 0);
    EXPECT_EQ(hw_read_clock_enable(), 0xBFFF);
    mmsp2_io_poke(IO_CLOCK_ENABLE, 0xAFFE);
    EXPECT_EQ(hw_clock_enable_is_default(), 0);
}

// ---- Port H -------------------------------------------------------------------

struct PinCase {
    uint16_t levels;
    int bit4_low;
    int bit2_low;
};

class PortHPinTest : public HardwareTest, public testing::WithParamInterface<PinCase> {};

TEST_P(PortHPinTest, TestsReadThePinLevels)
{
    mmsp2_io_poke(IO_PORT_H_LEVELS, GetParam().levels);
    EXPECT_EQ(hw_port_h_bit4_low(), GetParam().bit4_low);
    EXPECT_EQ(hw_port_h_bit2_low(), GetParam().bit2_low);
}

// The pins are active low: 0xFFEF clears only bit 4, 0xFFFB only bit 2, and 0x0000 both, so each
// call reports 1 exactly when its bit is cleared.
const PinCase PIN_CASES[] = {{0xFFEF, 1, 0}, {0xFFFB, 0, 1}, {0xFFFF, 0, 0}, {0x0000, 1, 1}};
INSTANTIATE_TEST_SUITE_P(PortH, PortHPinTest, testing::ValuesIn(PIN_CASES),
                         [](const auto &info) { return "Levels" + std::to_string(info.param.levels); });

TEST_F(HardwareTest, TogglesInvertOneOutputBitAndTwoRestore)
{
    mmsp2_io_poke(IO_PORT_H_OUTPUT, 0x00A5);
    // Each toggle is a read-modify-write XOR of one bit that keeps the others: 0x00A5 ^ 0x10 =
    // 0x00B5, and 0x00A5 ^ 0x04 = 0x00A1. That makes four toggles of two accesses each, which is
    // why the trace holds eight entries.
    hw_toggle_port_h_bit4();
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0x00B5);
    hw_toggle_port_h_bit4();
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0x00A5);
    hw_toggle_port_h_bit2();
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0x00A1);
    hw_toggle_port_h_bit2();
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0x00A5);
    EXPECT_EQ(trace().size(), 8u); // one read and one write each
}

TEST_F(HardwareTest, LibraryAndDriverMappingsShareRegisters)
{
    hw_map_registers();
    volatile uint16_t *driver = map_io_block();
    ASSERT_NE(driver, nullptr);
    // The library and the driver get separate mappings at different addresses, yet both reach the
    // same register block of the model.
    ASSERT_NE(static_cast<volatile void *>(driver), hw_registers);

    hw_toggle_port_h_bit4();
    EXPECT_EQ(console_read16(driver + IO_PORT_H_OUTPUT / 2), PORT_H_BIT4);
    // The driver's bit 10 of 0x904 and the library's bit 0 meet in one register.
    console_write16(driver + IO_CLOCK_ENABLE / 2, 0x0400);
    // hw_coprocessor_clock_on reads, sets bit 0 and writes back, so the driver's bit 10 survives
    // and the register reads 0x0401.
    hw_coprocessor_clock_on();
    EXPECT_EQ(console_read16(driver + IO_CLOCK_ENABLE / 2), 0x0401);
    EXPECT_EQ(hw_read_clock_enable(), 0x0401);
}

// ---- The ARM940T -----------------------------------------------------------------

TEST_F(HardwareTest, ClearInterruptsReturnsTheEnables)
{
    mapped();
    mmsp2_io_poke(IO_COPROCESSOR_IRQ_ENABLE, 0x00F0);
    mmsp2_io_poke(IO_COPROCESSOR_IRQ_PENDING, 0x0030);
    // The call returns the enable mask it found and then zeroes both the enables and the pending
    // bits, so a second call returns 0.
    EXPECT_EQ(hw_clear_coprocessor_interrupts(), 0x00F0);
    EXPECT_EQ(hw_clear_coprocessor_interrupts(), 0);
    EXPECT_EQ(mmsp2_io_peek(IO_COPROCESSOR_IRQ_PENDING), 0);
}

TEST_F(HardwareTest, StopHoldsAndStopsTheClockInOrder)
{
    mmsp2_io_poke(IO_COPROCESSOR_IRQ_ENABLE, 0x0003);
    mmsp2_io_poke(IO_COPROCESSOR_CONTROL, 0x1203);
    // Nothing is mapped beforehand, so hw_coprocessor_off maps by itself. The expected order is:
    // disable and clear interrupts, set the hold bit 0x80 in the control register, then clear
    // clock bit 0.
    hw_coprocessor_off();
    EXPECT_EQ(mmsp2_io_peek(IO_COPROCESSOR_CONTROL), 0x1283);
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE), 0xAFFE);
    EXPECT_EQ(trace(), (std::vector<Access>{
                           io_read_of(IO_COPROCESSOR_IRQ_ENABLE, 0x0003),
                           io_write_of(IO_COPROCESSOR_IRQ_ENABLE, 0),
                           io_write_of(IO_COPROCESSOR_IRQ_PENDING, 0xFFFF),
                           io_read_of(IO_COPROCESSOR_CONTROL, 0x1203),
                           io_write_of(IO_COPROCESSOR_CONTROL, 0x1283),
                           io_read_of(IO_CLOCK_ENABLE, 0xAFFF),
                           io_write_of(IO_CLOCK_ENABLE, 0xAFFE),
                       }));
}

struct LoadCase {
    const char *name;
    int length;
    size_t copied; // bytes of the image that reach the window
};

class LoadTest : public HardwareTest, public testing::WithParamInterface<LoadCase> {};

// The window starts full of 0xEE, so untouched bytes show.
TEST_P(LoadTest, CopiesWholeWordsClearsTheTailAndReleases)
{
    const LoadCase &c = GetParam();
    std::vector<uint8_t> fill(COPROCESSOR_SIZE, 0xEE);
    ASSERT_EQ(mmsp2_memory_write(COPROCESSOR_BASE, fill.data(), fill.size()), 0);
    // The image is 16 words longer than the window and no two of its words are equal, so an
    // overrun or a shifted copy would show in the byte check.
    std::vector<uint32_t> image(COPROCESSOR_SIZE / 4 + 16);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = 0x01020304u + uint32_t(i) * 0x11111111u;
    // The hold bit is set together with a high byte that the loader must preserve.
    mmsp2_io_poke(IO_COPROCESSOR_CONTROL, 0x5A80);

    hw_map_registers();
    hw_load_coprocessor_program(image.data(), c.length);

    std::vector<uint8_t> window = window_bytes(0, COPROCESSOR_SIZE);
    const uint8_t *src = reinterpret_cast<const uint8_t *>(image.data());
    for (size_t b = 0; b < COPROCESSOR_SIZE; ++b) {
        uint8_t expected = b < c.copied ? src[b] : 0xEE;
        // The 128 bytes below 0x8000 are zeroed by the load even where image bytes landed, so zero
        // takes precedence over the image in that range.
        if (b >= 0x7F80 && b < 0x8000)
            expected = 0;
        ASSERT_EQ(window[b], expected) << "byte " << b;
    }
    // The loader keeps the high byte 0x5A, drops the hold bit and selects bank 3. It leaves the
    // coprocessor clock off, so starting the coprocessor takes a separate clock-on call.
    EXPECT_EQ(mmsp2_io_peek(IO_COPROCESSOR_CONTROL), 0x5A03); // released on bank 3
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE) & CLOCK_ENABLE_COPROCESSOR, 0);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

// The length counts bytes and rounds down to whole words, so 7 copies 4. Zero and negative lengths
// copy nothing but still clear the tail and release. 0x8010 runs past 0x7F80, so the tail check
// overrides part of the image, and an oversized length stops at the end of the window.
const LoadCase LOAD_CASES[] = {
    {"Empty", 0, 0},
    {"Negative", -8, 0},
    {"SevenBytesOneWord", 7, 4},
    {"ImageOverTheClearedTail", 0x8010, 0x8010},
    {"LargerThanTheWindow", int(COPROCESSOR_SIZE) + 64, COPROCESSOR_SIZE},
};
INSTANTIATE_TEST_SUITE_P(Coprocessor, LoadTest, testing::ValuesIn(LOAD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HardwareTest, CoprocessorStatesThroughStopLoadAndClockOn)
{
    auto state = [] {
        // A pair of the control register's low byte and the coprocessor clock bit; 0x80 in the
        // first element is the hold bit.
        return std::make_pair(mmsp2_io_peek(IO_COPROCESSOR_CONTROL) & 0xFF,
                              mmsp2_io_peek(IO_CLOCK_ENABLE) & CLOCK_ENABLE_COPROCESSOR);
    };
    const uint32_t image[] = {0xE1A00000, 0xEAFFFFFE};
    mmsp2_io_poke(IO_COPROCESSOR_CONTROL, 0x0003);

    hw_coprocessor_off();
    EXPECT_EQ(state(), std::make_pair(0x83, 0)); // stopped
    hw_coprocessor_clock_on();
    EXPECT_EQ(state(), std::make_pair(0x83, 1)); // the clock alone: still held
    // sizeof gives a byte count here, 8, which is two words.
    hw_load_coprocessor_program(image, sizeof image);
    EXPECT_EQ(state(), std::make_pair(0x03, 0)); // loaded
    hw_coprocessor_clock_on();
    EXPECT_EQ(state(), std::make_pair(0x03, 1)); // started

    uint32_t first[2];
    ASSERT_EQ(mmsp2_memory_read(COPROCESSOR_BASE, first, sizeof first), 0);
    EXPECT_EQ(first[0], image[0]);
    EXPECT_EQ(first[1], image[1]);
}

TEST_F(HardwareTest, RepeatedCallsReuseTheirMappings)
{
    const uint32_t image[] = {1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        hw_map_registers();
        hw_toggle_port_h_bit2();
        hw_load_coprocessor_program(image, sizeof image);
    }
    // After five rounds each block shows a single mapping, so the mappings are kept and reused
    // rather than redone on every call.
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 1);
    EXPECT_EQ(mmsp2_mappings(COPROCESSOR_BASE), 1);
}

TEST_F(HardwareTest, LoadWithoutRegisterMappingDoesNothing)
{
    const uint32_t image[] = {1, 2};
    // The load requires the registers to be mapped first. Without that mapping it neither maps the
    // window nor touches any register.
    hw_load_coprocessor_program(image, sizeof image);
    EXPECT_EQ(hw_coprocessor_memory, nullptr);
    EXPECT_EQ(mmsp2_mappings(COPROCESSOR_BASE), 0);
    EXPECT_TRUE(trace().empty());
}

// ---- Failures of /dev/mem ------------------------------------------------------------

struct MemFailure {
    const char *name;
    const char *fault;
};

class MemFailureTest : public HardwareTest, public testing::WithParamInterface<MemFailure> {};

// Every call once, with /dev/mem or the register window failing: nothing is
// written, nothing read, nothing printed but the calls' own lines.
TEST_P(MemFailureTest, CallsDoNothingAndReadZero)
{
    const uint32_t image[] = {1, 2};
    mmsp2_io_poke(IO_PORT_H_LEVELS, 0x0000); // a pin test that read would say "low"
    std::string out = capture_stdout([&] {
        for (int i = 0; i < 2; ++i) {
            // Both mapping attempts must fail and leave hw_registers16 null; a single failure
            // would leave the second attempt mapped.
            mmsp2_fail_next(GetParam().fault);
            hw_map_registers();
        }
        EXPECT_EQ(hw_registers16, nullptr);
        // Each higher call maps for itself, so a fresh failure is armed before each one. The
        // queries then return 0, and the pin tests return 0 despite the all-low levels.
        mmsp2_fail_next(GetParam().fault);
        EXPECT_EQ(hw_get_cpu_clock_mhz(), 0u);
        mmsp2_fail_next(GetParam().fault);
        hw_set_cpu_clock_mhz(200);
        mmsp2_fail_next(GetParam().fault);
        EXPECT_EQ(hw_clock_enable_is_default(), 0);
        mmsp2_fail_next(GetParam().fault);
        hw_coprocessor_off();
        mmsp2_fail_next(GetParam().fault);
        hw_coprocessor_clock_on();
        mmsp2_fail_next(GetParam().fault);
        hw_toggle_port_h_bit4();
        mmsp2_fail_next(GetParam().fault);
        hw_toggle_port_h_bit2();
        mmsp2_fail_next(GetParam().fault);
        EXPECT_EQ(hw_port_h_bit4_low(), 0);
        mmsp2_fail_next(GetParam().fault);
        EXPECT_EQ(hw_port_h_bit2_low(), 0);
        // The primitives, with nothing mapped.
        hw_program_upll();
        hw_write_cpu_clock(200);
        EXPECT_EQ(hw_read_cpu_clock_hz(), 0u);
        EXPECT_EQ(hw_read_coprocessor_clock_hz(), 0u);
        EXPECT_EQ(hw_read_clock_enable(), 0);
        EXPECT_EQ(hw_clear_coprocessor_interrupts(), 0);
        hw_stop_coprocessor();
        hw_load_coprocessor_program(image, sizeof image);
    });
    // Only the two calls' own messages appear. The clock get still prints its line even though it
    // returns 0.
    EXPECT_EQ(out, "Getting 920t clock...\nSetting 920t clock to 200 Mhz...\n");
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 0);
    EXPECT_EQ(mmsp2_io_peek(IO_FPLL_SETTING), 0x4904);
    EXPECT_EQ(mmsp2_io_peek(IO_CLOCK_ENABLE), 0xAFFF);
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0);

    // A later call tries again.
    hw_toggle_port_h_bit4();
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), PORT_H_BIT4);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 1);
}

const MemFailure MEM_FAILURES[] = {
    {"OpenFails", "open:/dev/mem"},
    {"RegisterMappingFails", "mmap:0xC0000000"},
};
INSTANTIATE_TEST_SUITE_P(Failure, MemFailureTest, testing::ValuesIn(MEM_FAILURES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HardwareTest, LoadWithAFailedWindowMappingDoesNothingThenRetries)
{
    const uint32_t image[] = {0x11223344, 0x55667788};
    mapped();
    // Only the window mapping fails, since the registers are already mapped. The load stops before
    // any register access, so the control register keeps its reset value, and the retry then maps
    // the window and releases the coprocessor on bank 3.
    mmsp2_fail_next("mmap:0x03000000");
    hw_load_coprocessor_program(image, sizeof image);
    EXPECT_EQ(hw_coprocessor_memory, nullptr);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(mmsp2_io_peek(IO_COPROCESSOR_CONTROL), COPROCESSOR_HOLD);

    hw_load_coprocessor_program(image, sizeof image);
    EXPECT_NE(hw_coprocessor_memory, nullptr);
    EXPECT_EQ(mmsp2_io_peek(IO_COPROCESSOR_CONTROL), COPROCESSOR_BANK3);
    uint32_t first = 0;
    mmsp2_memory_read(COPROCESSOR_BASE, &first, sizeof first);
    EXPECT_EQ(first, image[0]);
}

// ---- Battery --------------------------------------------------------------------------

struct BatteryCase {
    uint16_t value;
    int level;
};

class BatteryTest : public HardwareTest, public testing::WithParamInterface<BatteryCase> {};

TEST_P(BatteryTest, MapsTheValueToItsLevel)
{
    mmsp2_set_battery(GetParam().value);
    EXPECT_EQ(hw_battery_level(), GetParam().level);
}

// Values below 678 give level 0, exactly 678 and 745 give −1, 679–744 give 1, and 746 and up give
// 2.
const BatteryCase BATTERY_CASES[] = {
    {0, 0}, {677, 0}, {678, -1}, {679, 1}, {744, 1}, {745, -1}, {746, 2}, {65535, 2},
};
INSTANTIATE_TEST_SUITE_P(Battery, BatteryTest, testing::ValuesIn(BATTERY_CASES),
                         [](const auto &info) { return "Value" + std::to_string(info.param.value); });

TEST_F(HardwareTest, BatteryFollowsEveryRead)
{
    mmsp2_set_battery(700);
    // Each call reads the current value through the same open descriptor, so the level follows the
    // model without being cached.
    EXPECT_EQ(hw_battery_level(), 1);
    mmsp2_set_battery(900);
    EXPECT_EQ(hw_battery_level(), 2);
    EXPECT_GE(hw_battery_fd, 0);
}

TEST_F(HardwareTest, FailedBatteryReadGivesLevelZero)
{
    mmsp2_set_battery(800);
    mmsp2_fail_next("read:/dev/batt");
    // A failed read yields 0 once; the next call reads again through the descriptor that is still
    // open.
    EXPECT_EQ(hw_battery_level(), 0);
    EXPECT_EQ(hw_battery_level(), 2);
}

TEST_F(HardwareTest, FailedBatteryOpenGivesZeroAndIsTriedAgain)
{
    mmsp2_set_battery(800);
    mmsp2_fail_next("open:/dev/batt");
    EXPECT_EQ(hw_battery_level(), 0);
    // A failed open leaves the descriptor at −1, and the next call opens again.
    EXPECT_EQ(hw_battery_fd, -1);
    EXPECT_EQ(hw_battery_level(), 2);
    EXPECT_GE(hw_battery_fd, 0);
}

// ---- Descriptor 0 ----------------------------------------------------------------------

// With standard input closed, the device files open as descriptor 0, which
// the library must hold like any other: no second open, and it works.
class DescriptorZeroTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        close(console_open("/dev/GPIO", O_RDONLY)); // the model's own files come first
        // POSIX open returns the lowest free descriptor, so with stdin closed the library's next
        // open gets 0. The test then checks that a descriptor of 0 is kept and used.
        ASSERT_EQ(close(STDIN_FILENO), 0);
    }
};

TEST_F(DescriptorZeroTest, MemoryOpensOnceAndTheRegistersWork)
{
    hw_map_registers();
    EXPECT_EQ(hw_mem_fd, 0);
    EXPECT_EQ(hw_read_cpu_clock_hz(), 199065600u);
    // Counted after the first open, so an unchanged count later shows that no second open
    // happened.
    int held = open_descriptors();

    const uint32_t image[] = {0x11223344};
    hw_map_registers();
    hw_toggle_port_h_bit2();
    hw_load_coprocessor_program(image, sizeof image);
    EXPECT_EQ(open_descriptors(), held);
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), PORT_H_BIT2);
    uint32_t first = 0;
    mmsp2_memory_read(COPROCESSOR_BASE, &first, sizeof first);
    EXPECT_EQ(first, image[0]);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 1);
}

TEST_F(DescriptorZeroTest, BatteryOpensOnceAndFollowsTheValue)
{
    mmsp2_set_battery(700);
    EXPECT_EQ(hw_battery_level(), 1);
    EXPECT_EQ(hw_battery_fd, 0);
    int held = open_descriptors();
    mmsp2_set_battery(900);
    EXPECT_EQ(hw_battery_level(), 2);
    EXPECT_EQ(open_descriptors(), held);
}

// ---- format_int --------------------------------------------------------------------------

TEST(FormatIntTest, DecimalText)
{
    const std::pair<int, const char *> cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(format_int(c.first), c.second);
    // INT_MIN needs 11 characters, so the buffer must hold 12 including the terminator.
    EXPECT_EQ(std::strlen(format_int(INT_MIN)), 11u);
}

TEST(FormatIntTest, EachThreadHasItsOwnText)
{
    const char *mine = format_int(123);
    // Another thread's call leaves this thread's text intact, while the same thread gets the same
    // pointer back, overwritten on each call.
    std::thread([] { format_int(-999); }).join();
    EXPECT_STREQ(mine, "123");
    EXPECT_EQ(format_int(5), mine); // the same buffer, overwritten
}

} // namespace
