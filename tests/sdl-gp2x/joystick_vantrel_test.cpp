// joystick_vantrel_test.cpp - Vantrel's start-up and input calls on the
// system's SDL: the joystick driver's lines in the step transcript, and
// buttons set on the console model reaching input_buttons and the direction
// outputs through input_update.

#include "capture.h"
#include "deadline.h"
#include "joystick_fixture.h"
#include "mmsp2_model.h"
#include "vantrel.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <stdint.h>

#include <chrono>
#include <string>

namespace {

class JoystickVantrelTest : public JoystickModelTest {
protected:
    // Start-up as a program makes it, then a clean poll window.
    void start()
    {
        capture_stdout([] {
            video_init(320, 240, 16);
            joystick_open(0);
        });
        input_reset();
    }

    // One input_update once the 16 ms poll window has passed. The update
    // drains SDL's queue, which pumps the driver: a driver that posted its
    // buttons again at every pump would keep the drain going for ever.
    void update_after_window(int mode)
    {
        SDL_Delay(20);
        within(std::chrono::seconds(5), [mode] { input_update(mode); });
    }
};

TEST_F(JoystickVantrelTest, DriverLinesLandInTheStepTranscript)
{
    std::string out = capture_stdout([] {
        video_init(320, 240, 16);
        joystick_open(0);
    });
    EXPECT_EQ("Initializating SDL...SDL_SYS_JoystickInit\n"
              "\t\t\t\tOK\n"
              "Setting video mode...\t\t\t\tOK\n"
              "Opening joystick device...\t\t\tOK\n",
              out);
}

TEST_F(JoystickVantrelTest, GpioOpenFailLandsOnTheJoystickStep)
{
    capture_stdout([] { video_init(320, 240, 16); });
    mmsp2_fail_next("open:/dev/GPIO");
    std::string out = capture_stdout([] { joystick_open(0); });
    EXPECT_EQ("Opening joystick device...GPIO OPEN FAIL\n\t\t\tERROR\n", out);
}

TEST_F(JoystickVantrelTest, ModelButtonsReachFlagsAndDirections)
{
    start();
    // Up and up-left held (word bits 0 and 1), and word bit 14: button 15.
    mmsp2_set_buttons(0x4003);
    update_after_window(2);
    for (int b = 0; b < 19; ++b)
        EXPECT_EQ(b == 0 || b == 1 || b == 15, input_buttons[b] == 1) << "button " << b;
    // Mode 2: the diagonal counts only while neither neighbouring cardinal is held.
    EXPECT_EQ(1, input_dir_up);
    EXPECT_EQ(0, input_dir_up_left);
    EXPECT_EQ(0, input_dir_left);

    // Up released: up-left alone, and word bit 15 is button 14.
    mmsp2_set_buttons(0x8002);
    update_after_window(2);
    EXPECT_EQ(0, input_buttons[0]);
    EXPECT_EQ(1, input_buttons[1]);
    EXPECT_EQ(1, input_buttons[14]);
    EXPECT_EQ(0, input_buttons[15]);
    EXPECT_EQ(0, input_dir_up);
    EXPECT_EQ(1, input_dir_up_left);

    mmsp2_set_buttons(0);
    update_after_window(2);
    for (int b = 0; b < 19; ++b)
        EXPECT_EQ(0, input_buttons[b]) << "button " << b;
    EXPECT_EQ(0, input_dir_up_left);
}

TEST_F(JoystickVantrelTest, ReadFailureInsideOneDrainLeavesFlagsHeld)
{
    start();
    mmsp2_set_buttons(0x140); // right (6) and button 8
    update_after_window(2);
    EXPECT_EQ(1, input_buttons[8]);
    EXPECT_EQ(1, input_dir_right);

    // Draining the queue pumps more than once: the failed read releases both,
    // a later read in the same drain presses them again.
    mmsp2_fail_next("read:/dev/GPIO");
    update_after_window(2);
    EXPECT_EQ(1, input_buttons[8]);
    EXPECT_EQ(1, input_dir_right);
}

} // namespace
