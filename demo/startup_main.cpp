// startup_main.cpp - brings the console up with the library's start-up calls,
// shuts SDL down again and hands over to the console's menu.

#include "vantrel.h"

int main(int, char **)
{
    video_init(320, 240, 16);
    joystick_open(0);
    font_system_init();
    audio_init(22050, 2, 4096);
    audio_allocate_channels(8);
    video_quit();
    hw_return_to_menu();
    return 0;
}
