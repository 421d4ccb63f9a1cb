// main.cpp - the demonstration program: brings the console up, runs the demo,
// shuts SDL down and hands over to the console's menu.

#include "demo.h"
#include "vantrel.h"

int main(int, char **)
{
    demo_screen = video_init(320, 240, 16);
    joystick_open(0);
    input_reset();
    font_system_init();
    audio_init(22050, 2, 4096);
    audio_allocate_channels(8);
    demo_run();
    video_quit(); // the mixer and the TrueType renderer go down with SDL and the exec
    hw_return_to_menu();
    return 0; // reached only when the menu could not be started
}
