// input.cpp - the console's 19 buttons as public flags, and eight direction
// outputs derived from the stick's direction buttons in one of six modes.
// Fed by SDL's joystick button events; polls at most once per 16 ms.

#include "vantrel.h"

#include <SDL.h>

// ---- Public state ----------------------------------------------------------

extern "C" {

int input_buttons[19];

int input_dir_up;
int input_dir_up_left;
int input_dir_left;
int input_dir_down_left;
int input_dir_down;
int input_dir_down_right;
int input_dir_right;
int input_dir_up_right;

} // extern "C"

// ---- Module state ----------------------------------------------------------

static Uint32 input_last_poll_ms;  // second tick reading of the last poll, or of input_reset

namespace {

// Console buttons 0 to 18.
constexpr int kButtonCount = 19;

// Shortest time between two polls, in milliseconds.
constexpr Uint32 kPollIntervalMs = 16;

// The direction outputs on the ring of direction buttons: index k is button k,
// counter-clockwise from up.
int *const kDirOutputs[8] = {
    &input_dir_up,   &input_dir_up_left,    &input_dir_left,  &input_dir_down_left,
    &input_dir_down, &input_dir_down_right, &input_dir_right, &input_dir_up_right,
};

// Bk: direction button k is held, k taken round the ring.
bool held(int k)
{
    return input_buttons[(k % 8 + 8) % 8] == 1;
}

// Held with both ring neighbours released.
bool held_alone(int k)
{
    return held(k) && !held(k - 1) && !held(k + 1);
}

} // namespace

extern "C" void input_reset(void)
{
    for (int &flag : input_buttons)
        flag = 0;
    for (int *output : kDirOutputs)
        *output = 0;
    input_last_poll_ms = SDL_GetTicks();
}

extern "C" void input_update(int mode)
{
    // Unsigned difference, so the window holds across the wrap of the tick counter.
    if (SDL_GetTicks() - input_last_poll_ms < kPollIntervalMs)
        return;
    input_poll_events();
    input_apply_direction_mode(mode);
    input_last_poll_ms = SDL_GetTicks();
}

extern "C" void input_poll_events(void)
{
    SDL_Event event;
    // Events of any joystick count alike; everything else is dropped.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_JOYBUTTONDOWN)
            input_button_down(event.jbutton.button);
        else if (event.type == SDL_JOYBUTTONUP)
            input_button_up(event.jbutton.button);
    }
}

extern "C" void input_apply_direction_mode(int mode)
{
    if (mode < 1 || mode > 6)
        return;
    for (int k = 0; k < 8; ++k) {
        bool cardinal = k % 2 == 0;
        bool on;
        switch (mode) {
        case 1:
            on = held(k);
            break;
        case 2:
            on = cardinal ? held(k) : held_alone(k);
            break;
        case 3:
            on = cardinal ? held_alone(k) : held(k);
            break;
        case 4:
            on = held_alone(k);
            break;
        case 5:
            if (!cardinal)
                continue;  // diagonals keep their values
            on = held(k) || (held(k + 1) && !held(k + 2));
            break;
        default:  // 6
            if (!cardinal)
                continue;
            on = (held(k) && !held(k + 1)) || held(k - 1);
            break;
        }
        *kDirOutputs[k] = on ? 1 : 0;
    }
}

extern "C" void input_button_down(Uint8 button)
{
    if (button < kButtonCount)
        input_buttons[button] = 1;
}

extern "C" void input_button_up(Uint8 button)
{
    if (button < kButtonCount)
        input_buttons[button] = 0;
}
