// allocator_bench.cpp - the video driver's video-memory allocator with 1,000
// live blocks: one allocation and one release of a 16x16 surface in video
// memory (SDL_CreateRGBSurface and SDL_FreeSurface, so SDL's own part of the
// work included), against the same calls for a surface in system memory.
#include "bench_ratios.h"

#include <stdio.h>

#include <chrono>
#include <vector>

extern "C" {
#include "SDL.h"
}

namespace {

constexpr int LIVE_BLOCKS = 1000;
constexpr int SIDE = 16;

SDL_Surface *screen;

SDL_Surface *create(Uint32 flags)
{
    const SDL_PixelFormat *f = screen->format;
    return SDL_CreateRGBSurface(flags, SIDE, SIDE, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

// The two halves of an iteration; tools/bench --callgrind counts the
// instructions of the measured_* one.
SDL_Surface *allocation(Uint32 flags)
{
    return create(flags);
}
[[gnu::noinline]] SDL_Surface *measured_allocation(Uint32 flags)
{
    return create(flags);
}
void release(SDL_Surface *s)
{
    SDL_FreeSurface(s);
}
[[gnu::noinline]] void measured_release(SDL_Surface *s)
{
    SDL_FreeSurface(s);
}

// Times the creation (`timing_release` false) or the release of a surface.
void allocate_and_release(benchmark::State &state, Uint32 flags, bool timing_release)
{
    using Clock = std::chrono::steady_clock;
    SDL_Surface *(*allocate)(Uint32) = timing_release ? allocation : measured_allocation;
    void (*free)(SDL_Surface *) = timing_release ? measured_release : release;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        SDL_Surface *s = allocate(flags);
        Clock::time_point made = Clock::now();
        if (!s || (s->flags & SDL_HWSURFACE) != (flags & SDL_HWSURFACE)) {
            state.SkipWithError("the surface was not made where it was asked for");
            SDL_FreeSurface(s);
            break;
        }
        free(s);
        Clock::time_point freed = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(timing_release ? freed - made : made - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !(screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE))) {
        fprintf(stderr, "allocator_bench: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<SDL_Surface *> live;
    for (int i = 0; i < LIVE_BLOCKS; ++i) {
        SDL_Surface *s = create(SDL_HWSURFACE);
        if (!s || !(s->flags & SDL_HWSURFACE)) {
            fprintf(stderr, "allocator_bench: block %d of %d not in video memory: %s\n", i, LIVE_BLOCKS,
                    SDL_GetError());
            return 1;
        }
        live.push_back(s);
    }
    benchmark::RegisterBenchmark("allocate/video_memory", allocate_and_release, SDL_HWSURFACE, false)->UseManualTime();
    benchmark::RegisterBenchmark("allocate/system_memory", allocate_and_release, SDL_SWSURFACE, false)->UseManualTime();
    benchmark::RegisterBenchmark("release/video_memory", allocate_and_release, SDL_HWSURFACE, true)->UseManualTime();
    benchmark::RegisterBenchmark("release/system_memory", allocate_and_release, SDL_SWSURFACE, true)->UseManualTime();
    int status = bench::run_with_ratios(
        argc, argv,
        "System-memory time over video-memory time, 1,000 blocks live (1.0: as fast as a software surface; more is "
        "faster).",
        {{"allocation with 1,000 live blocks", "allocate/system_memory", "allocate/video_memory"},
         {"release with 1,000 live blocks", "release/system_memory", "release/video_memory"}});
    for (SDL_Surface *s : live)
        SDL_FreeSurface(s);
    SDL_Quit();
    return status;
}
