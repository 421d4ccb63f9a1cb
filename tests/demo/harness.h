// harness.h - runs the demo unattended on Debian's SDL: presses and releases
// buttons at chosen frames by pushing SDL joystick events into the queue,
// saves screenshots of chosen frames with screenshot_save, and paces the
// frames as the console's display would.
//
// A frame is one pass of the demo's loop: it begins with the loop's
// input_update and ends with its SDL_Flip. Frames count from 0. The harness
// links in through -Wl,--wrap of the demo's calls to input_reset,
// input_update, SDL_Flip, surface_zoom, surface_rotate, music_free,
// hw_return_to_menu and time, and of the library's SDL_JoystickOpen, whose
// joystick 0 it stands in for.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <time.h>

#include <functional>
#include <string>
#include <vector>

namespace harness {

enum class Action { press, release, screenshot };

struct Command {
    int frame;
    Action action;
    int button; // 0 to 18; unused for screenshots
};

// An image that a zoom or a rotation made, in the frame that made it.
struct ImageStep {
    int frame;
    const char *call; // "surface_zoom" or "surface_rotate"
    double amount;    // the zoom factor across, or the angle in degrees
    int source_w, source_h;
    int w, h;         // 0 by 0 when the call made no surface
};

// The demo's music_free: the music's fade state when it was called, and how
// long the call took (it waits for a running fade-out to end).
struct MusicFree {
    bool called;
    Mix_Fading fading;
    int steps;  // the mixer's mixing steps while the call ran
};

void schedule(const Command &command);
void hold(int button, int first, int last); // pressed from frame first to frame last
// Stands a clock of whole seconds in for the demo's time(); without one,
// time() is the system's. The clock is given the moment of the call: 2 x F
// from the end of frame F - 1 up to frame F's input poll, 2 x F + 1 from that
// poll to the frame's flip.
void set_clock(std::function<time_t(int moment)> seconds);
// Reads a script: one command a line, "FRAME press N", "FRAME release N" or
// "FRAME screenshot"; "#" starts a comment. False, with "file:line: reason"
// in *error, for a line that is not one of these.
bool load_script(const std::string &path, std::string *error);

int frames_started();                     // input_update calls of the loop so far
int frames_flipped();                     // SDL_Flip calls so far
const std::vector<ImageStep> &image_steps();
const std::vector<int> &counter_shown();  // demo_fps at each flip, by frame
const MusicFree &music_free_seen();
bool handed_over();                       // hw_return_to_menu was called
Uint32 last_flip_ms();                    // SDL_GetTicks at the end of the last flip
Uint32 hand_over_ms();                    // SDL_GetTicks when the hand-over began

} // namespace harness
