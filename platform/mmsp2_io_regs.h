/* mmsp2_io_regs.h - the MMSP2's physical windows and the registers of its I/O
 * block that the library, the video driver and the console model use.
 *
 * I/O registers are 16 bits wide, named by their byte offset from the start of
 * the 64 KB block; masks name the bits that are read or changed. C++ only.
 */
#ifndef MMSP2_IO_REGS_H
#define MMSP2_IO_REGS_H

#include <stdint.h>

namespace mmsp2 {

/* ---- Physical windows of /dev/mem (base address, length in bytes) ------- */

constexpr uint32_t COPROCESSOR_BASE = 0x03000000; /* ARM940T memory bank 3 */
constexpr uint32_t COPROCESSOR_SIZE = 0x00100000; /* 1 MB */
constexpr uint32_t VIDEO_MEMORY_BASE = 0x03101000;
constexpr uint32_t VIDEO_MEMORY_SIZE = 0x00500000; /* 5 MB */
constexpr uint32_t IO_BASE = 0xC0000000;          /* I/O register block */
constexpr uint32_t IO_SIZE = 0x00010000;          /* 64 KB */
constexpr uint32_t BLITTER_BASE = 0xE0020000;     /* blitter registers, 32-bit */
constexpr uint32_t BLITTER_SIZE = 0x00000100;

/* ---- Clock generator ---------------------------------------------------- */

constexpr uint32_t IO_CLOCK_CHANGE_STATUS = 0x0902; /* clock-change status */
constexpr uint16_t CLOCK_CHANGE_UPLL_BUSY = 0x0002; /* 0x914 change in progress */
constexpr uint32_t IO_CLOCK_ENABLE = 0x0904;        /* clock enables */
constexpr uint16_t CLOCK_ENABLE_COPROCESSOR = 0x0001; /* ARM940T clock */
constexpr uint16_t CLOCK_ENABLE_DISPLAY = 0x0400;   /* bit 10, the video driver's */
constexpr uint16_t CLOCK_ENABLE_DEFAULT = 0xAFFF;   /* the power-on value */
constexpr uint32_t IO_DISPLAY_ENABLE = 0x090A;      /* display enables */
constexpr uint16_t DISPLAY_ENABLE_BIT = 0x0004;     /* bit 2, the video driver's */
constexpr uint32_t IO_FPLL_SETTING = 0x0910;        /* main PLL setting */
constexpr uint32_t IO_FPLL_VALUE = 0x0912;          /* main PLL value in force */
constexpr uint32_t IO_UPLL_SETTING = 0x0914;        /* second PLL setting */
constexpr uint32_t IO_UPLL_VALUE = 0x0916;          /* second PLL value in force */
constexpr uint32_t IO_CLOCK_DIVIDERS = 0x091C;      /* clock dividers */
constexpr uint16_t DIVIDER_CPU_MASK = 0x0007;       /* bits 0-2: ARM920T */
constexpr uint16_t DIVIDER_COPROCESSOR_MASK = 0x0038; /* bits 3-5: ARM940T */
constexpr unsigned DIVIDER_COPROCESSOR_SHIFT = 3;

/* PLL fields, the same in the setting and the value registers. */
constexpr uint16_t PLL_M_MASK = 0xFF00;
constexpr unsigned PLL_M_SHIFT = 8;
constexpr uint16_t PLL_P_MASK = 0x00FC;
constexpr unsigned PLL_P_SHIFT = 2;
constexpr uint16_t PLL_S_MASK = 0x0003;
constexpr uint32_t PLL_REFERENCE_HZ = 7372800;
constexpr uint16_t UPLL_SETTING = 0x4F02; /* what the library programs */

/* ---- I/O port H ----------------------------------------------------------- */

constexpr uint32_t IO_PORT_H_OUTPUT = 0x106E;
constexpr uint32_t IO_PORT_H_LEVELS = 0x118E;
constexpr uint16_t PORT_H_BIT2 = 0x0004;
constexpr uint16_t PORT_H_BIT4 = 0x0010;

/* ---- ARM940T control ---------------------------------------------------- */

constexpr uint32_t IO_COPROCESSOR_IRQ_ENABLE = 0x3B42;
constexpr uint32_t IO_COPROCESSOR_IRQ_PENDING = 0x3B46;
constexpr uint32_t IO_COPROCESSOR_CONTROL = 0x3B48;
constexpr uint16_t COPROCESSOR_HOLD = 0x0080;      /* held stopped while set */
constexpr uint16_t COPROCESSOR_BANK_MASK = 0x00FF; /* bits 0-7 with the hold */
constexpr uint16_t COPROCESSOR_BANK3 = 0x0003;

/* ---- Display controller ------------------------------------------------- */

constexpr uint32_t IO_DISPLAY_STATUS = 0x1182;
constexpr uint16_t DISPLAY_STATUS_VSYNC = 0x0010; /* bit 4, polled by the flip */

constexpr uint32_t IO_DISPLAY_FIRST = 0x2800; /* the controller's register range */
constexpr uint32_t IO_DISPLAY_LAST = 0x29FE;
constexpr uint32_t IO_DISPLAY_CONTROL = 0x2800;
constexpr uint16_t DISPLAY_CONTROL_INTERLACED = 0x0020; /* bit 5 */
constexpr uint32_t IO_DISPLAY_WIDTH = 0x2816;  /* physical width minus 1 */
constexpr uint32_t IO_DISPLAY_HEIGHT = 0x2818; /* physical height minus 1 */
constexpr uint32_t IO_RGB_CONTROL = 0x28DA;    /* follows the depth */
constexpr uint16_t RGB_CONTROL_8BPP = 0x02AB;
constexpr uint16_t RGB_CONTROL_16BPP = 0x04AB;
constexpr uint32_t IO_RGB_CONTROL_2 = 0x28DC;  /* written 0 */
constexpr uint32_t IO_RGB_CONTROL_3 = 0x28DE;  /* written 0xFF */
constexpr uint32_t IO_RGB_CONTROL_4 = 0x28E0;  /* written 0xFF */
constexpr uint32_t IO_SCALE_H = 0x2906;        /* horizontal scale factor */
constexpr uint32_t IO_SCALE_V_LOW = 0x2908;    /* vertical scale, low half */
constexpr uint32_t IO_SCALE_V_HIGH = 0x290A;   /* vertical scale, high half */
constexpr uint32_t IO_LINE_STRIDE = 0x290C;    /* bytes per displayed line */
constexpr uint32_t IO_START_B_LOW = 0x290E;    /* second start address pair */
constexpr uint32_t IO_START_B_HIGH = 0x2910;
constexpr uint32_t IO_START_A_LOW = 0x2912;    /* first start address pair */
constexpr uint32_t IO_START_A_HIGH = 0x2914;
constexpr uint32_t IO_PALETTE_INDEX = 0x2958;
constexpr uint32_t IO_PALETTE_DATA = 0x295A;

} // namespace mmsp2

#endif /* MMSP2_IO_REGS_H */
