// demo_transcript.h - the demo's standard output as its steps print it: the
// start-up, the four loads with the music's start, and the clean-up. Each
// step prints its text, then its outcome after a fixed number of tabs.
#pragma once

#include <string>

// What the console's joystick driver prints inside the first step.
inline const char kConsoleJoystickLine[] = "SDL_SYS_JoystickInit\n";

// The start-up when no step fails; `joystick_line` is what the joystick
// driver prints inside the first step ("" on Debian's SDL).
inline std::string demo_startup_steps(const char *joystick_line)
{
    struct Step {
        const char *text, *tabs;
    };
    static const Step later_steps[] = {
        {"Setting video mode...", "\t\t\t\t"},
        {"Opening joystick device...", "\t\t\t"},
        {"Initialize TrueType API...", "\t\t\t"},
        {"Initializing mixer...", "\t\t\t\t"},
        {"Audio settings\n(22050hz, 2 channels, 4096 buffer)...", "\t\t"},
        {"Allocating 8 mixing channels...", "\t\t\t"},
    };
    std::string lines = std::string("Initializating SDL...") + joystick_line + "\t\t\t\tOK\n";
    for (const Step &step : later_steps)
        lines += std::string(step.text) + step.tabs + "OK\n";
    return lines;
}

// The loads and the music's start when the asset named `failed` (a file
// name, or "" for none) does not load.
inline std::string demo_loading_steps(const std::string &failed)
{
    std::string lines;
    for (const char *asset : {"image.bmp", "font.ttf", "music.mp3", "sound.wav"})
        lines += std::string("Loading \"") + asset + "\"...\t\t\t\t" + (failed == asset ? "ERROR\n" : "OK\n");
    lines += failed == "music.mp3" ? "Playing music (Unknown format)...\t\t\tERROR\n"
                                   : "Playing music (MP3 format)...\t\t\tOK\n";
    return lines;
}

inline const char kDemoCleanUp[] = "Closing font...\t\t\t\tOK\n";
