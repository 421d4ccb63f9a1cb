// harness.cpp - the schedule of button presses and screenshots, the frame
// pacing, and the wrappers through which the harness sees the demo's frames.

#include "harness.h"

#include "demo.h"
#include "vantrel.h"

#include <stdlib.h> // strtol: script numbers

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

namespace harness {
namespace {

// The console's display refreshes at about 60 Hz and its flip waits for it;
// here each frame's poll waits until the library's 16 ms input window has
// passed, so that every frame sees the events pushed for it.
const Uint32 kFrameMs = 16;
const int kButtonCount = 19;

// The schedule is built on first use: a harness program fills it from a
// static initializer, which may run before this file's own.
std::multimap<int, Command> &commands()
{
    static std::multimap<int, Command> scheduled;
    return scheduled;
}

std::vector<ImageStep> steps;
std::vector<int> counter;
std::function<time_t(int)> frame_clock;
int started = 0;
int moments = 0; // input polls and flips so far
int flipped = 0;
Uint32 last_poll_ms = 0;
Uint32 flip_ms = 0;
MusicFree music_freed = {false, MIX_NO_FADING, 0};
// The mixer's own clock, counted on SDL's audio thread while music_free runs:
// a wait for a fade lasts mixing steps, however loaded the machine is.
std::atomic<int> mixing_steps{0};
Uint32 menu_ms = 0;
bool menu_called = false;

int current_frame()
{
    return started - 1;
}

void push_button(int button, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = 0;
    event.jbutton.button = Uint8(button);
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void push_frame_events(int frame)
{
    auto range = commands().equal_range(frame);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.action != Action::screenshot)
            push_button(it->second.button, it->second.action == Action::press);
    }
}

bool screenshot_wanted(int frame)
{
    auto range = commands().equal_range(frame);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.action == Action::screenshot)
            return true;
    }
    return false;
}

void wait_for_input_window()
{
    while (SDL_GetTicks() - last_poll_ms < kFrameMs)
        SDL_Delay(1);
}

SDL_Surface *record_image(const char *call, double amount, SDL_Surface *source, SDL_Surface *made)
{
    steps.push_back({current_frame(), call, amount, source ? source->w : 0, source ? source->h : 0,
                     made ? made->w : 0, made ? made->h : 0});
    return made;
}

bool parse_number(const std::string &word, long low, long high, long *value)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    long n = strtol(word.c_str(), &end, 10);
    if (*end != '\0' || n < low || n > high)
        return false;
    *value = n;
    return true;
}

// One script line without its comment; empty lines are fine.
bool parse_line(const std::string &line, std::string *reason)
{
    std::istringstream words(line);
    std::string frame_word, action_word, button_word, extra;
    if (!(words >> frame_word))
        return true;
    words >> action_word >> button_word >> extra;
    long frame = 0;
    if (!parse_number(frame_word, 0, 0x7FFFFFFF, &frame)) {
        *reason = "frame \"" + frame_word + "\" is not a frame number";
        return false;
    }
    if (action_word == "screenshot") {
        if (!button_word.empty()) {
            *reason = "screenshot takes no argument";
            return false;
        }
        schedule({int(frame), Action::screenshot, 0});
        return true;
    }
    if (action_word != "press" && action_word != "release") {
        *reason = "unknown command \"" + action_word + "\"";
        return false;
    }
    long button = 0;
    if (!parse_number(button_word, 0, kButtonCount - 1, &button) || !extra.empty()) {
        *reason = action_word + " takes one button number from 0 to 18";
        return false;
    }
    schedule({int(frame), action_word == "press" ? Action::press : Action::release, int(button)});
    return true;
}

} // namespace

void schedule(const Command &command)
{
    commands().emplace(command.frame, command);
}

void set_clock(std::function<time_t(int moment)> seconds)
{
    frame_clock = std::move(seconds);
}

void hold(int button, int first, int last)
{
    schedule({first, Action::press, button});
    schedule({last + 1, Action::release, button});
}

bool load_script(const std::string &path, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string line, reason;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!parse_line(line.substr(0, line.find('#')), &reason)) {
            *error = path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

int frames_started() { return started; }
int frames_flipped() { return flipped; }
const std::vector<ImageStep> &image_steps() { return steps; }
const std::vector<int> &counter_shown() { return counter; }
const MusicFree &music_free_seen() { return music_freed; }
bool handed_over() { return menu_called; }
Uint32 last_flip_ms() { return flip_ms; }
Uint32 hand_over_ms() { return menu_ms; }

} // namespace harness

using namespace harness;

extern "C" {

void __real_input_reset(void);
void __real_input_update(int mode);
int __real_SDL_Flip(SDL_Surface *screen);
SDL_Surface *__real_surface_zoom(SDL_Surface *source, double zoom_x, double zoom_y, int smooth);
SDL_Surface *__real_surface_rotate(SDL_Surface *source, double angle, int smooth);
int __real_hw_return_to_menu(void);
time_t __real_time(time_t *result);
void __real_music_free(Mix_Music *music);
SDL_Joystick *__real_SDL_JoystickOpen(int index);

void __wrap_input_reset(void)
{
    __real_input_reset();
    last_poll_ms = SDL_GetTicks();
}

void __wrap_input_update(int mode)
{
    ++started;
    push_frame_events(current_frame());
    wait_for_input_window();
    __real_input_update(mode);
    ++moments;
    last_poll_ms = SDL_GetTicks();
}

int __wrap_SDL_Flip(SDL_Surface *screen)
{
    // The picture of the frame is complete now; after the flip the drawing
    // surface may be the other page.
    if (screenshot_wanted(current_frame()))
        screenshot_save(screen);
    counter.push_back(demo_fps);
    int result = __real_SDL_Flip(screen);
    ++flipped;
    ++moments;
    flip_ms = SDL_GetTicks();
    return result;
}

SDL_Surface *__wrap_surface_zoom(SDL_Surface *source, double zoom_x, double zoom_y, int smooth)
{
    return record_image("surface_zoom", zoom_x, source,
                        __real_surface_zoom(source, zoom_x, zoom_y, smooth));
}

SDL_Surface *__wrap_surface_rotate(SDL_Surface *source, double angle, int smooth)
{
    return record_image("surface_rotate", angle, source,
                        __real_surface_rotate(source, angle, smooth));
}

void __wrap_music_free(Mix_Music *music)
{
    music_freed.called = true;
    music_freed.fading = Mix_FadingMusic();
    mixing_steps = 0;
    Mix_SetPostMix([](void *, Uint8 *, int) { ++mixing_steps; }, nullptr);
    __real_music_free(music);
    Mix_SetPostMix(nullptr, nullptr);
    music_freed.steps = mixing_steps;
}

int __wrap_hw_return_to_menu(void)
{
    menu_called = true;
    menu_ms = SDL_GetTicks();
    return __real_hw_return_to_menu();
}

// The harness stands in for the console's joystick 0, which Debian's SDL
// does not offer: its open succeeds while SDL's joystick subsystem runs.
// Nothing reads through the handle; the buttons arrive as pushed events.
SDL_Joystick *__wrap_SDL_JoystickOpen(int index)
{
    static int stand_in;
    if (index == 0 && SDL_WasInit(SDL_INIT_JOYSTICK))
        return reinterpret_cast<SDL_Joystick *>(&stand_in);
    return __real_SDL_JoystickOpen(index);
}

time_t __wrap_time(time_t *result)
{
    if (!frame_clock)
        return __real_time(result);
    time_t now = frame_clock(moments);
    if (result)
        *result = now;
    return now;
}

} // extern "C"
