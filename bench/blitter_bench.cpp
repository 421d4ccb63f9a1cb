// blitter_bench.cpp - fills, copy blits and colour-keyed blits of 8x8, 32x32,
// 100x100 and 320x240 on the system's SDL: between surfaces in video memory
// (the GP2X driver and the console model's blitter, each operation carried
// out, as the next one waits for it) against SDL's software fill and blit of
// the same rectangle between surfaces in system memory; and the driver's own
// cost of programming and starting the operation, with the model's blitter
// held so that its pixel work stays out of the time.
#include "bench_ratios.h"
#include "mmsp2_model.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

extern "C" {
#include "SDL.h"
}

namespace {

enum Kind { FILL, COPY, KEYED };
const char *const KIND_NAMES[] = {"fill", "copy", "keyed"};

struct Size {
    int w, h;
};
const Size SIZES[] = {{8, 8}, {32, 32}, {100, 100}, {320, 240}};

constexpr Uint32 KEY = 0xF81F;
constexpr int DRIVER_CALLS = 5000;

// The screen and a source in video memory, and their twins in system memory.
struct Scene {
    SDL_Surface *screen = nullptr;
    SDL_Surface *hw_source = nullptr;
    SDL_Surface *sw_target = nullptr;
    SDL_Surface *sw_source = nullptr;
} scene;

// A picture with every fourth pixel the colour key.
void paint(SDL_Surface *s)
{
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        Uint16 *line = reinterpret_cast<Uint16 *>(static_cast<Uint8 *>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            line[x] = (x + y) % 4 == 0 ? Uint16(KEY) : Uint16(x * 31 + y * 7);
    }
    SDL_UnlockSurface(s);
}

bool set_up()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    scene.screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE);
    if (!scene.screen || !(scene.screen->flags & SDL_HWSURFACE))
        return false;
    const SDL_PixelFormat *f = scene.screen->format;
    scene.hw_source = SDL_CreateRGBSurface(SDL_HWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    scene.sw_target = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    scene.sw_source = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    if (!scene.hw_source || !(scene.hw_source->flags & SDL_HWSURFACE) || !scene.sw_target || !scene.sw_source)
        return false;
    paint(scene.hw_source);
    paint(scene.sw_source);
    return true;
}

// One operation; tools/bench --callgrind counts the instructions of the
// measured_* functions.
[[gnu::noinline]] void measured_operation(Kind kind, SDL_Surface *source, SDL_Surface *target, const Size &size)
{
    SDL_Rect from = {0, 0, Uint16(size.w), Uint16(size.h)}, to = from;
    if (kind == FILL)
        SDL_FillRect(target, &to, 0x1234);
    else
        SDL_BlitSurface(source, &from, target, &to);
}

void prepare(Kind kind, SDL_Surface *source)
{
    SDL_SetColorKey(source, kind == KEYED ? SDL_SRCCOLORKEY : 0, KEY);
}

// Lets the blitter finish what was started: the CPU's lock waits for it.
void settle()
{
    SDL_LockSurface(scene.screen);
    SDL_UnlockSurface(scene.screen);
}

void software(benchmark::State &state, Kind kind, Size size)
{
    prepare(kind, scene.sw_source);
    for (auto _ : state)
        measured_operation(kind, scene.sw_source, scene.sw_target, size);
    state.SetItemsProcessed(state.iterations() * size.w * size.h);
}

// Each operation waits for the one before, which the model then carries out:
// one operation's pixel work an iteration.
void model(benchmark::State &state, Kind kind, Size size)
{
    prepare(kind, scene.hw_source);
    for (auto _ : state)
        measured_operation(kind, scene.hw_source, scene.screen, size);
    settle();
    state.SetItemsProcessed(state.iterations() * size.w * size.h);
    if (mmsp2_violations() != 0)
        state.SkipWithError(mmsp2_last_violation());
}

// The call alone, the blitter held while it runs and released after.
void driver(benchmark::State &state, Kind kind, Size size)
{
    using Clock = std::chrono::steady_clock;
    prepare(kind, scene.hw_source);
    for (int i = 0; i < 100; ++i) { // warms the path up, untimed
        measured_operation(kind, scene.hw_source, scene.screen, size);
        settle();
    }
    for (auto _ : state) {
        mmsp2_blitter_hold(1);
        Clock::time_point start = Clock::now();
        measured_operation(kind, scene.hw_source, scene.screen, size);
        Clock::time_point end = Clock::now();
        mmsp2_blitter_hold(0);
        settle();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

std::string name(const char *what, Kind kind, const Size &size)
{
    return std::string(KIND_NAMES[kind]) + "/" + what + "/" + std::to_string(size.w) + "x" + std::to_string(size.h);
}

} // namespace

int main(int argc, char **argv)
{
    if (!set_up()) {
        fprintf(stderr, "blitter_bench: no hardware surfaces on this SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<bench::Ratio> ratios;
    for (Kind kind : {FILL, COPY, KEYED})
        for (const Size &size : SIZES) {
            benchmark::RegisterBenchmark(name("software", kind, size).c_str(), software, kind, size);
            benchmark::RegisterBenchmark(name("model", kind, size).c_str(), model, kind, size);
            ratios.push_back({name("model", kind, size), name("software", kind, size), name("model", kind, size)});
            if (kind == KEYED)
                continue;
            // The untimed completion after each call costs far more than the
            // call, so a set number of calls keeps the run short.
            benchmark::RegisterBenchmark(name("driver", kind, size).c_str(), driver, kind, size)
                ->UseManualTime()
                ->Iterations(DRIVER_CALLS);
            ratios.push_back({name("driver", kind, size), name("software", kind, size), name("driver", kind, size)});
        }
    int status = bench::run_with_ratios(argc, argv,
                                        "Software time over hardware time (1.0: as fast as SDL's software fill or "
                                        "blit; more is faster). model: the whole operation on the model; driver: the "
                                        "driver's programming and start alone.",
                                        ratios);
    SDL_Quit();
    return status;
}
