// no_thread_test.cpp - the model on a host that gives it no thread: every
// pthread_create in this program fails, so the blitter has no completion
// thread, and what shows an operation done is the access that looks.
#include "io_block.h"
#include "mmsp2_model.h"
#include "red_line.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>

#include <chrono>
#include <thread>
#include <vector>

extern "C" int pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)
{
    return EAGAIN;
}

namespace {

using namespace mmsp2;

using NoThreadTest = IoBlockTest;

// A red fill of the first line of a 16-bit screen on the LCD: the display
// shows it once its time has passed, with no thread to complete it.
TEST_F(NoThreadTest, TheDisplayShowsAnOperationDoneOnceItsTimeHasPassed)
{
    write(IO_SCALE_H, 1024);
    write(IO_SCALE_V_LOW, 640);
    write(IO_SCALE_V_HIGH, 0);
    write(IO_LINE_STRIDE, 640);
    write(IO_RGB_CONTROL, RGB_CONTROL_16BPP);
    write(IO_START_A_LOW, uint16_t(VIDEO_MEMORY_BASE));
    write(IO_START_A_HIGH, uint16_t(VIDEO_MEMORY_BASE >> 16));

    volatile uint32_t *regs = program_red_line();
    ASSERT_NE(regs, nullptr);
    console_write32(regs + BLIT_STATUS / 4, STATUS_START);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // far past its busy time

    std::vector<uint8_t> rgb(320 * 240 * 3);
    ASSERT_EQ(mmsp2_display_pixels(rgb.data(), rgb.size()), 0);
    EXPECT_EQ(rgb[319 * 3], 0xFF) << "the last pixel of the fill is red";
    EXPECT_EQ(rgb[320 * 3], 0) << "the next line is as it was";
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), 0u);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

} // namespace
