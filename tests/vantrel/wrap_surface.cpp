// wrap_surface.cpp - wrappers for the surface and drawing tests: the lock
// pair, the one-pixel update and the gamma are logged and can fail through
// fault.h; SDL_UpperBlit's rectangles and the updates are recorded;
// SDL_RWFromFile can fail, or give a stream that fills up.

#include "fault.h"
#include "wrap_surface.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace {

std::vector<surface_watch::Blit> recorded_blits;
std::vector<surface_watch::Update> recorded_updates;
bool fail_open;
bool fill_next_file;
size_t room_left;  // bytes the full stream still takes
int (*stream_write)(SDL_RWops *, const void *, int, int);  // the real stream's write
bool gamma_succeeds;
std::string full_file;         // the name the full stream writes to
const char *replacement;       // what takes its place once it is full; null: nothing

// A write that fits in the room left goes to the file; any other is refused
// whole, as a full disk refuses it.
int write_until_full(SDL_RWops *stream, const void *data, int size, int count)
{
    size_t bytes = size_t(size) * size_t(count);
    if (bytes > room_left) {
        room_left = 0;
        if (replacement) {
            std::rename(full_file.c_str(), (full_file + ".moved").c_str());
            if (FILE *f = std::fopen(full_file.c_str(), "wb")) {
                std::fputs(replacement, f);
                std::fclose(f);
            }
            replacement = nullptr;
        }
        return 0;
    }
    room_left -= bytes;
    return stream_write(stream, data, size, count);
}

} // namespace

namespace surface_watch {

const std::vector<Blit> &blits()
{
    return recorded_blits;
}

const std::vector<Update> &updates()
{
    return recorded_updates;
}

} // namespace surface_watch

namespace file_faults {

void fail_next_open()
{
    fail_open = true;
}

void fill_next_file_after(size_t bytes)
{
    fill_next_file = true;
    room_left = bytes;
}

void replace_file_when_full(const char *text)
{
    replacement = text;
}

} // namespace file_faults

namespace gamma_fake {

void succeed_next()
{
    gamma_succeeds = true;
}

} // namespace gamma_fake

extern "C" {

int __real_SDL_LockSurface(SDL_Surface *surface);
void __real_SDL_UnlockSurface(SDL_Surface *surface);
void __real_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
int __real_SDL_SetGamma(float red, float green, float blue);
int __real_SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect);
SDL_RWops *__real_SDL_RWFromFile(const char *file, const char *mode);

int __wrap_SDL_LockSurface(SDL_Surface *surface)
{
    return fault::take("SDL_LockSurface") ? -1 : __real_SDL_LockSurface(surface);
}

void __wrap_SDL_UnlockSurface(SDL_Surface *surface)
{
    fault::take("SDL_UnlockSurface");
    __real_SDL_UnlockSurface(surface);
}

void __wrap_SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    fault::take("SDL_UpdateRect");
    recorded_updates.push_back({screen, x, y, w, h});
    __real_SDL_UpdateRect(screen, x, y, w, h);
}

int __wrap_SDL_SetGamma(float red, float green, float blue)
{
    if (fault::take("SDL_SetGamma"))
        return -1;
    if (gamma_succeeds) {
        gamma_succeeds = false;
        return 0;
    }
    return __real_SDL_SetGamma(red, green, blue);
}

int __wrap_SDL_UpperBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    surface_watch::Blit blit{};
    blit.whole_source = srcrect == nullptr;
    if (srcrect)
        blit.from = *srcrect;
    blit.no_target_rect = dstrect == nullptr;
    if (dstrect)
        blit.to = *dstrect;
    recorded_blits.push_back(blit);
    return __real_SDL_UpperBlit(src, srcrect, dst, dstrect);
}

SDL_RWops *__wrap_SDL_RWFromFile(const char *file, const char *mode)
{
    if (fail_open) {
        fail_open = false;
        SDL_SetError("Couldn't open %s", file);
        return nullptr;
    }
    SDL_RWops *stream = __real_SDL_RWFromFile(file, mode);
    if (stream && fill_next_file) {
        fill_next_file = false;
        full_file = file;
        stream_write = stream->write;
        stream->write = write_until_full;
    }
    return stream;
}

} // extern "C"
