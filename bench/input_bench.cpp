// input_bench.cpp - the cost of the per-frame input calls: an input_update that
// falls inside the 16 ms window, a poll that drains N joystick events, and the
// direction modes.

#include "vantrel.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

namespace {

struct Sdl {
    Sdl()
    {
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
    }
    ~Sdl() { SDL_Quit(); }
};

void push_button(Uint8 type, Uint8 button)
{
    SDL_Event e{};
    e.type = type;
    e.jbutton.type = type;
    e.jbutton.button = button;
    SDL_PushEvent(&e);
}

// Back-to-back calls: all but one call in 16 ms fall inside the window, where
// each should cost one clock reading.
void BM_UpdateInsideWindow(benchmark::State &state)
{
    Sdl sdl;
    input_reset();
    for (auto _ : state) {
        input_update(2);
        benchmark::DoNotOptimize(input_dir_up);
    }
}
BENCHMARK(BM_UpdateInsideWindow);

void BM_PollEvents(benchmark::State &state)
{
    Sdl sdl;
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            push_button(i % 2 ? SDL_JOYBUTTONUP : SDL_JOYBUTTONDOWN, Uint8(i % 19));
        state.ResumeTiming();
        input_poll_events();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PollEvents)->Arg(0)->Arg(8)->Arg(64);

void BM_ApplyDirectionMode(benchmark::State &state)
{
    const int mode = int(state.range(0));
    unsigned combo = 0;
    for (auto _ : state) {
        for (int b = 0; b < 8; ++b)
            input_buttons[b] = (combo >> b) & 1;
        combo = (combo + 1) & 0xFF;
        input_apply_direction_mode(mode);
        benchmark::DoNotOptimize(input_dir_up_right);
    }
}
BENCHMARK(BM_ApplyDirectionMode)->DenseRange(1, 6);

} // namespace

BENCHMARK_MAIN();
