// hardware.cpp - direct access to the console's clocks, the ARM940T, port H and
// the battery, beside SDL. Registers are reached through a /dev/mem mapping of
// the I/O block of our own (console_io.h); nothing here reports a failure.
#include "vantrel.h"

#include "console_io.h"    // the seam to /dev/mem, /dev/batt and the registers
#include "mmsp2_io_regs.h" // register offsets and bits

#include <fcntl.h>    // O_RDWR, O_RDONLY
#include <stdio.h>    // printf, puts, snprintf
#include <sys/mman.h> // PROT_*, MAP_*

using namespace mmsp2;

// ---- Module state (public through vantrel.h) --------------------------------

int hw_mem_fd = -1; // -1 until opened: 0 is a descriptor like any other
void *hw_registers;
volatile uint16_t *hw_registers16;
volatile uint32_t *hw_coprocessor_memory;
int hw_battery_fd = -1;
unsigned hw_pll_m, hw_pll_p, hw_pll_s;

namespace {

constexpr uint32_t CPU_CLOCK_MIN_MHZ = 20;  // q = 8, M field 0
constexpr uint32_t CPU_CLOCK_MAX_MHZ = 648; // q = 263, M field 0xFF
constexpr uint16_t FPLL_P1_S0 = 0x04;       // P field 1 (pre-divider 3), S field 0
constexpr uint32_t COPROCESSOR_CLEAR_FIRST = 0x7F80; // bytes cleared at every load
constexpr uint32_t COPROCESSOR_CLEAR_END = 0x8000;

// Until the register block is mapped, reads give 0 and writes are dropped.
uint16_t reg_read(uint32_t offset)
{
    return hw_registers16 ? console_read16(hw_registers16 + offset / 2) : 0;
}

void reg_write(uint32_t offset, uint16_t value)
{
    if (hw_registers16)
        console_write16(hw_registers16 + offset / 2, value);
}

void *map_window(uint32_t base, uint32_t size)
{
    void *p = console_mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, hw_mem_fd, off_t(base));
    return p == MAP_FAILED ? nullptr : p;
}

// The PLL output, from the M, P and S fields of a setting or value.
uint32_t pll_hz(uint16_t v, unsigned *m_out, unsigned *p_out, unsigned *s_out)
{
    unsigned m = (v >> PLL_M_SHIFT) + 8;
    unsigned p = ((v & PLL_P_MASK) >> PLL_P_SHIFT) + 2;
    unsigned s = v & PLL_S_MASK;
    if (m_out) {
        *m_out = m;
        *p_out = p;
        *s_out = s;
    }
    return (PLL_REFERENCE_HZ * m) / (p << s);
}

} // namespace

// ---- Primitives ---------------------------------------------------------------

void hw_sync_register_views(void)
{
    hw_registers16 = static_cast<volatile uint16_t *>(hw_registers);
}

void hw_program_upll(void)
{
    if (!hw_registers16)
        return;
    reg_write(IO_UPLL_SETTING, UPLL_SETTING);
    while (reg_read(IO_CLOCK_CHANGE_STATUS) & CLOCK_CHANGE_UPLL_BUSY) {
    }
    while (reg_read(IO_UPLL_VALUE) != UPLL_SETTING) {
    }
}

void hw_write_cpu_clock(int mhz)
{
    // Outside 20-648 MHz the M field cannot hold the value: the clock stays.
    if (mhz < int(CPU_CLOCK_MIN_MHZ) || mhz > int(CPU_CLOCK_MAX_MHZ))
        return;
    uint32_t q = (uint32_t(mhz) * 3000000u) / PLL_REFERENCE_HZ;
    reg_write(IO_FPLL_SETTING, uint16_t((((q - 8) & 0xFF) << PLL_M_SHIFT) | FPLL_P1_S0));
}

uint32_t hw_read_cpu_clock_hz(void)
{
    if (!hw_registers16)
        return 0;
    uint16_t v = reg_read(IO_FPLL_VALUE);
    uint16_t d = reg_read(IO_CLOCK_DIVIDERS);
    return pll_hz(v, &hw_pll_m, &hw_pll_p, &hw_pll_s) / ((d & DIVIDER_CPU_MASK) + 1);
}

uint32_t hw_read_coprocessor_clock_hz(void)
{
    if (!hw_registers16)
        return 0;
    uint16_t v = reg_read(IO_FPLL_VALUE);
    uint16_t d = reg_read(IO_CLOCK_DIVIDERS);
    return pll_hz(v, nullptr, nullptr, nullptr) / (((d >> DIVIDER_COPROCESSOR_SHIFT) & 7) + 1);
}

unsigned hw_cpu_clock_divider(void)
{
    return reg_read(IO_CLOCK_DIVIDERS) & DIVIDER_CPU_MASK;
}

unsigned hw_coprocessor_clock_divider(void)
{
    return (reg_read(IO_CLOCK_DIVIDERS) & DIVIDER_COPROCESSOR_MASK) >> DIVIDER_COPROCESSOR_SHIFT;
}

uint16_t hw_read_clock_enable(void)
{
    return reg_read(IO_CLOCK_ENABLE);
}

uint16_t hw_clear_coprocessor_interrupts(void)
{
    if (!hw_registers16)
        return 0;
    uint16_t enables = reg_read(IO_COPROCESSOR_IRQ_ENABLE);
    reg_write(IO_COPROCESSOR_IRQ_ENABLE, 0);
    reg_write(IO_COPROCESSOR_IRQ_PENDING, 0xFFFF);
    return enables;
}

void hw_stop_coprocessor(void)
{
    if (!hw_registers16)
        return;
    hw_clear_coprocessor_interrupts();
    reg_write(IO_COPROCESSOR_CONTROL, reg_read(IO_COPROCESSOR_CONTROL) | COPROCESSOR_HOLD);
    reg_write(IO_CLOCK_ENABLE, reg_read(IO_CLOCK_ENABLE) & ~CLOCK_ENABLE_COPROCESSOR);
}

// Whole 32-bit words go to 32-bit units, so length rounded down to a multiple
// of 4 bytes reaches the window, and never more than the window holds.
void hw_load_coprocessor_program(const uint32_t *image, int length)
{
    // Needs the register mapping and its /dev/mem descriptor; opens nothing.
    if (!hw_registers16 || hw_mem_fd < 0)
        return;
    if (!hw_coprocessor_memory)
        hw_coprocessor_memory = static_cast<volatile uint32_t *>(map_window(COPROCESSOR_BASE, COPROCESSOR_SIZE));
    if (!hw_coprocessor_memory)
        return;

    hw_stop_coprocessor();
    int words = length / 4;
    if (words > int(COPROCESSOR_SIZE / 4))
        words = int(COPROCESSOR_SIZE / 4);
    for (int i = 0; i < words && image; ++i)
        console_write32(hw_coprocessor_memory + i, image[i]);
    volatile uint16_t *units = reinterpret_cast<volatile uint16_t *>(hw_coprocessor_memory);
    for (uint32_t byte = COPROCESSOR_CLEAR_FIRST; byte < COPROCESSOR_CLEAR_END; byte += 2)
        console_write16(units + byte / 2, 0);
    reg_write(IO_COPROCESSOR_CONTROL, uint16_t((reg_read(IO_COPROCESSOR_CONTROL) & 0xFF00) | COPROCESSOR_BANK3));
}

// ---- Mapping calls ------------------------------------------------------------

// The first mapping is kept for the rest of the process; a failed open or
// mapping leaves nothing mapped, and the next call tries again.
void hw_map_registers(void)
{
    if (hw_mem_fd < 0)
        hw_mem_fd = console_open("/dev/mem", O_RDWR);
    if (hw_mem_fd < 0)
        return;
    if (!hw_registers)
        hw_registers = map_window(IO_BASE, IO_SIZE);
    hw_sync_register_views();
}

uint32_t hw_get_cpu_clock_mhz(void)
{
    hw_map_registers();
    puts("Getting 920t clock...");
    uint32_t c = hw_read_cpu_clock_hz();
    uint32_t d = hw_cpu_clock_divider();
    return (c + c * d) / 1000000;
}

void hw_set_cpu_clock_mhz(int mhz)
{
    hw_map_registers();
    printf("Setting 920t clock to %i Mhz...\n", mhz);
    hw_write_cpu_clock(mhz);
}

int hw_clock_enable_is_default(void)
{
    hw_map_registers();
    return hw_registers16 && reg_read(IO_CLOCK_ENABLE) == CLOCK_ENABLE_DEFAULT ? 1 : 0;
}

void hw_coprocessor_off(void)
{
    hw_map_registers();
    hw_stop_coprocessor();
}

void hw_coprocessor_clock_on(void)
{
    hw_map_registers();
    if (hw_registers16)
        reg_write(IO_CLOCK_ENABLE, reg_read(IO_CLOCK_ENABLE) | CLOCK_ENABLE_COPROCESSOR);
}

namespace {

void toggle_port_h(uint16_t bit)
{
    hw_map_registers();
    if (hw_registers16)
        reg_write(IO_PORT_H_OUTPUT, reg_read(IO_PORT_H_OUTPUT) ^ bit);
}

int port_h_low(uint16_t bit)
{
    hw_map_registers();
    return hw_registers16 && (reg_read(IO_PORT_H_LEVELS) & bit) == 0 ? 1 : 0;
}

} // namespace

void hw_toggle_port_h_bit4(void)
{
    toggle_port_h(PORT_H_BIT4);
}

void hw_toggle_port_h_bit2(void)
{
    toggle_port_h(PORT_H_BIT2);
}

int hw_port_h_bit4_low(void)
{
    return port_h_low(PORT_H_BIT4);
}

int hw_port_h_bit2_low(void)
{
    return port_h_low(PORT_H_BIT2);
}

// ---- Battery and text ---------------------------------------------------------

// A failed open gives level 0 and is tried again at the next call.
void hw_open_battery(void)
{
    if (hw_battery_fd < 0)
        hw_battery_fd = console_open("/dev/batt", O_RDONLY);
}

int hw_battery_level(void)
{
    uint16_t value = 0;
    hw_open_battery();
    console_read(hw_battery_fd, &value, sizeof value); // a failed read leaves 0
    if (value <= 677)
        return 0;
    if (value == 678)
        return -1;
    if (value <= 744)
        return 1;
    if (value == 745)
        return -1;
    return 2;
}

const char *format_int(int n)
{
    thread_local char text[12]; // "-2147483648" and its terminator
    snprintf(text, sizeof text, "%i", n);
    return text;
}
