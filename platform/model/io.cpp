// io.cpp - the MMSP2 I/O register block, and the values behind /dev/GPIO and
// /dev/batt.
//
// Modelled: every 16-bit register is stored (in the I/O window's shared
// memory, so all mappings agree); the main PLL takes a setting at once (0x910
// reaches 0x912); a second-PLL setting (0x914) sets bit 1 of 0x902, and the
// last of UPLL_BUSY_READS reads of 0x902 or 0x916, counted together and each
// still showing the change in progress, clears it and brings the setting to
// 0x916; 0x3B46 is write-one-to-clear; bit 4 of 0x1182 comes from the
// display; writes to the display controller (0x2800-0x29FF) are passed on
// to it; the clock dividers (0x91C), the port H pin levels (0x118E) and the
// display size come from the model's API.
// Not modelled: the clocks' effect on anything, the ARM940T running code, the
// port H pins following the outputs. Bus writes to the read-only registers are
// dropped and counted as violations, as are odd or out-of-block offsets.
//
// Power-on state (every other register 0):
//   0x0904 clock enables        0xAFFF  (ARM940T clock on, bit 10 set)
//   0x090A display enables      0x0000  (bit 2 clear until the video driver sets it)
//   0x0910 / 0x0912 main PLL    0x4904  (q = 81: 199,065,600 Hz)
//   0x0914 / 0x0916 second PLL  0x0000  (not programmed)
//   0x091C clock dividers       0x0000  (both clocks undivided)
//   0x118E port H pin levels    0xFFFF  (every pin high)
//   0x2800 display control      0x0000  (not interlaced)
//   0x2816 / 0x2818 size - 1    319 / 239 (the 320x240 LCD, 60 Hz)
//   0x3B48 ARM940T control      0x0080  (held)
//   /dev/GPIO word 0 (nothing pressed); /dev/batt 800 (a full battery)
#include "mmsp2_model.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <string.h> // memcpy

namespace model {
namespace {

using namespace mmsp2;

// Reads of 0x902 (or 0x916) that a second-PLL change stays in progress for.
constexpr int UPLL_BUSY_READS = 3;

struct PowerOn {
    uint32_t offset;
    uint16_t value;
};
constexpr PowerOn POWER_ON[] = {
    {IO_CLOCK_ENABLE, CLOCK_ENABLE_DEFAULT},
    {IO_FPLL_SETTING, 0x4904},
    {IO_FPLL_VALUE, 0x4904},
    {IO_PORT_H_LEVELS, 0xFFFF},
    {IO_DISPLAY_WIDTH, 319},
    {IO_DISPLAY_HEIGHT, 239},
    {IO_COPROCESSOR_CONTROL, COPROCESSOR_HOLD},
};

// Set by the hardware alone: a bus write to them is a violation.
constexpr uint32_t READ_ONLY[] = {
    IO_FPLL_VALUE, IO_UPLL_VALUE, IO_CLOCK_DIVIDERS, IO_PORT_H_LEVELS,
    IO_DISPLAY_STATUS, IO_DISPLAY_WIDTH, IO_DISPLAY_HEIGHT,
};

constexpr uint16_t POWER_ON_BATTERY = 800;

int upll_busy_reads; // reads left until the pending second-PLL setting lands
uint16_t upll_pending;
uint32_t buttons;
uint16_t battery;

bool valid_offset(uint32_t offset)
{
    return offset < IO_SIZE && (offset & 1) == 0;
}

// Aligned: the view starts a mapping (page-aligned) and valid offsets are even.
uint16_t *slot(uint32_t offset)
{
    return reinterpret_cast<uint16_t *>(window_of(IO_BASE)->view + offset);
}

bool read_only(uint32_t offset)
{
    for (uint32_t r : READ_ONLY)
        if (r == offset)
            return true;
    return false;
}

// One read of the status while a second-PLL change is in progress.
void upll_step()
{
    if (upll_busy_reads == 0 || --upll_busy_reads > 0)
        return;
    io_store(IO_CLOCK_CHANGE_STATUS, io_stored(IO_CLOCK_CHANGE_STATUS) & ~CLOCK_CHANGE_UPLL_BUSY);
    io_store(IO_UPLL_VALUE, upll_pending);
}

} // namespace

uint16_t io_stored(uint32_t offset)
{
    return valid_offset(offset) ? *slot(offset) : 0;
}

void io_store(uint32_t offset, uint16_t value)
{
    if (valid_offset(offset))
        *slot(offset) = value;
}

uint16_t io_read(uint32_t offset)
{
    if (!valid_offset(offset)) {
        count_violation("I/O read at an odd offset or outside the block");
        return 0;
    }
    switch (offset) {
    case IO_CLOCK_CHANGE_STATUS: {
        uint16_t value = io_stored(offset); // the busy bit as it stood before this read
        upll_step();
        return value;
    }
    case IO_UPLL_VALUE: {
        uint16_t value = io_stored(offset);
        upll_step();
        return value;
    }
    case IO_DISPLAY_STATUS:
        return uint16_t((io_stored(offset) & ~DISPLAY_STATUS_VSYNC) |
                        (display_vsync_level() ? DISPLAY_STATUS_VSYNC : 0));
    default:
        return io_stored(offset);
    }
}

void io_write(uint32_t offset, uint16_t value)
{
    if (!valid_offset(offset)) {
        count_violation("I/O write at an odd offset or outside the block");
        return;
    }
    if (read_only(offset)) {
        count_violation("I/O write to a read-only register");
        return;
    }
    switch (offset) {
    case IO_FPLL_SETTING:
        io_store(offset, value);
        io_store(IO_FPLL_VALUE, value);
        return;
    case IO_UPLL_SETTING:
        io_store(offset, value);
        io_store(IO_CLOCK_CHANGE_STATUS, io_stored(IO_CLOCK_CHANGE_STATUS) | CLOCK_CHANGE_UPLL_BUSY);
        upll_pending = value;
        upll_busy_reads = UPLL_BUSY_READS;
        return;
    case IO_COPROCESSOR_IRQ_PENDING:
        io_store(offset, io_stored(offset) & ~value);
        return;
    default:
        io_store(offset, value);
        if (offset >= IO_DISPLAY_FIRST && offset <= IO_DISPLAY_LAST)
            display_register_written(offset, value);
        return;
    }
}

void io_reset()
{
    for (uint32_t offset = 0; offset < IO_SIZE; offset += 2)
        io_store(offset, 0);
    for (const PowerOn &r : POWER_ON)
        io_store(r.offset, r.value);
    upll_busy_reads = 0;
    upll_pending = 0;
    buttons = 0;
    battery = POWER_ON_BATTERY;
}

uint32_t gpio_word()
{
    return buttons;
}

uint16_t battery_value()
{
    return battery;
}

} // namespace model

using model::ModelLock;

extern "C" uint16_t mmsp2_io_peek(uint32_t offset)
{
    ModelLock lock;
    return model::io_stored(offset);
}

extern "C" void mmsp2_io_poke(uint32_t offset, uint16_t value)
{
    ModelLock lock;
    model::io_store(offset, value);
}

extern "C" void mmsp2_set_buttons(uint32_t word)
{
    ModelLock lock;
    model::buttons = word;
}

extern "C" void mmsp2_set_battery(uint16_t value)
{
    ModelLock lock;
    model::battery = value;
}

// The controller drives the 320x240 LCD and, interlaced, NTSC (720x480) and
// PAL (720x576) television, at a refresh rate that the display model keeps.
extern "C" int mmsp2_set_display(int width, int height, int interlaced, int refresh_hz)
{
    struct Size {
        int width, height;
        bool interlaced;
    };
    static constexpr Size SIZES[] = {{320, 240, false}, {720, 480, true}, {720, 576, true}};
    bool known = false;
    for (const Size &s : SIZES)
        known = known || (s.width == width && s.height == height && s.interlaced == (interlaced != 0));
    if (!known || !model::display_keeps(refresh_hz))
        return -1;

    ModelLock lock;
    using namespace mmsp2;
    uint16_t control = model::io_stored(IO_DISPLAY_CONTROL) & ~DISPLAY_CONTROL_INTERLACED;
    model::io_store(IO_DISPLAY_CONTROL, uint16_t(control | (interlaced ? DISPLAY_CONTROL_INTERLACED : 0)));
    model::io_store(IO_DISPLAY_WIDTH, uint16_t(width - 1));
    model::io_store(IO_DISPLAY_HEIGHT, uint16_t(height - 1));
    model::display_configure(width, height, interlaced != 0, refresh_hz);
    return 0;
}
