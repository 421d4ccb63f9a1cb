// surface.cpp - single pixels, the three blits, gamma, the mouse cursor and
// numbered BMP screenshots: thin layers over SDL 1.2 that add fixed bounds,
// locking, clipping and centring arithmetic, and the screenshot names.

#include "vantrel.h"
#include "blit.h"        // blit_rect, blit_whole_at: blits in full width
#include "video_state.h" // video_mode_possible: SDL_SetGamma needs a video device

#include <fcntl.h>     // open: the exclusive creation of a screenshot name
#include <stdio.h>     // puts, snprintf
#include <string.h>    // memcpy: a pixel of any alignment
#include <sys/stat.h>  // fstat, stat: the file a screenshot created
#include <unistd.h>    // close, unlink

#include <SDL.h>

namespace {

// Single pixels are written only inside the demo's 320 by 240 screen area.
constexpr Uint32 kAreaWidth = 320;
constexpr Uint32 kAreaHeight = 240;

constexpr int kScreenshotCount = 1000;

// One axis of surface_blit_clipped: where the source, placed at `pos`, falls
// inside a target of `target_len`. Worked out in 64 bits: an int position
// plus a length, or its negation, need not fit an int.
struct Span {
    long long target_pos;
    long long source_pos;
    long long len;  // 0 when nothing falls inside
};

Span clip_axis(long long pos, long long target_len, long long source_len)
{
    Span s;
    s.target_pos = pos > 0 ? pos : 0;
    s.source_pos = pos < 0 ? -pos : 0;
    long long end = pos + source_len < target_len ? pos + source_len : target_len;
    s.len = end > s.target_pos ? end - s.target_pos : 0;
    return s;
}

bool fits_position(long long v)
{
    return v >= -32768 && v <= 32767;
}

bool fits_size(long long v)
{
    return v >= 0 && v <= 65535;
}

// Whether one axis of a source rectangle goes to SDL_UpperBlit as it is: its
// fields fit SDL_Rect, and so does the sum SDL stores in the target position
// when the rectangle starts before the source (it moves the target on by as
// much). Every other position SDL works out lies within the surfaces.
bool sdl_keeps_axis(long long target_pos, long long source_pos, long long len)
{
    return fits_position(target_pos) && fits_position(source_pos) && fits_size(len) &&
           (source_pos >= 0 || fits_position(target_pos - source_pos));
}

// One axis of a blit that does not fit SDL_Rect, clipped as SDL_UpperBlit
// clips it: to the source, then to the target's clipping rectangle. False
// when nothing is left.
bool clip_blit_axis(long long &target_pos, long long &source_pos, long long &len, long long source_len,
                    long long clip_pos, long long clip_len)
{
    if (source_pos < 0) {
        len += source_pos;
        target_pos -= source_pos;
        source_pos = 0;
    }
    if (len > source_len - source_pos)
        len = source_len - source_pos;
    long long before = clip_pos - target_pos;
    if (before > 0) {
        len -= before;
        target_pos += before;
        source_pos += before;
    }
    long long after = target_pos + len - (clip_pos + clip_len);
    if (after > 0)
        len -= after;
    return len > 0;
}

void screenshot_name(char *name, size_t size, int n)
{
    if (n < 10)
        snprintf(name, size, "screenshot00%i.bmp", n);
    else if (n < 100)
        snprintf(name, size, "screenshot0%i.bmp", n);
    else
        snprintf(name, size, "screenshot%i.bmp", n);
}

} // namespace

extern "C" void surface_put_pixel(SDL_Surface *surface, int x, int y, Uint32 value)
{
    if (!surface)
        return;
    // Unsigned, so that negative coordinates fail the same test. A surface
    // smaller than the area takes only the points that lie inside it.
    if (Uint32(x) >= kAreaWidth || Uint32(y) >= kAreaHeight || x >= surface->w || y >= surface->h)
        return;
    // SDL reaches the video device, without asking whether there is one, to
    // lock a hardware or asynchronous surface and to update the screen.
    bool video_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (SDL_MUSTLOCK(surface)) {
        if (!video_up && (surface->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT)))
            return;
        if (SDL_LockSurface(surface) < 0)
            return;
    }

    // A program's surface may have any pitch and start (SDL_CreateRGBSurfaceFrom),
    // so a pixel is not always aligned for its width: on the console an
    // unaligned store writes the wrong bytes. The pixel's bytes are copied.
    Uint8 *p = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
    case 1:
        *p = Uint8(value);
        break;
    case 2: {
        Uint16 pixel = Uint16(value);
        memcpy(p, &pixel, sizeof pixel);
        break;
    }
    case 3:  // lowest byte first, whatever the byte order
        p[0] = Uint8(value);
        p[1] = Uint8(value >> 8);
        p[2] = Uint8(value >> 16);
        break;
    case 4:
        memcpy(p, &value, sizeof value);
        break;
    default:
        break;
    }

    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (video_up) // with no video there is no screen to update
        SDL_UpdateRect(surface, x, y, 1, 1);
}

extern "C" Uint32 surface_get_pixel(SDL_Surface *surface, int x, int y)
{
    if (!surface)
        return 0;
    int bpp = surface->format->BytesPerPixel;
    const Uint8 *p = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch + x * bpp;
    Uint32 value = 0;
    for (int i = 0; i < bpp; ++i)
        value |= Uint32(p[i]) << (8 * i);
    return value;
}

extern "C" void video_set_gamma(float red, float green, float blue)
{
    if (!video_mode_possible() || SDL_SetGamma(red, green, blue) < 0)
        puts("Error setting gamma.");
}

extern "C" void cursor_show(int flag)
{
    SDL_ShowCursor(flag ? SDL_ENABLE : SDL_DISABLE);
}

extern "C" void cursor_warp(Uint16 x, Uint16 y)
{
    if (SDL_ShowCursor(SDL_QUERY) == 1)
        SDL_WarpMouse(x, y);
}

extern "C" void cursor_get_position(int *x, int *y)
{
    if (SDL_ShowCursor(SDL_QUERY) == 1)
        SDL_GetMouseState(x, y);
}

int blit_rect(SDL_Surface *target, SDL_Surface *source, long long target_x, long long target_y, long long source_x,
              long long source_y, long long width, long long height)
{
    if (sdl_keeps_axis(target_x, source_x, width) && sdl_keeps_axis(target_y, source_y, height)) {
        SDL_Rect from = {Sint16(source_x), Sint16(source_y), Uint16(width), Uint16(height)};
        SDL_Rect to = {Sint16(target_x), Sint16(target_y), Uint16(width), Uint16(height)};
        return SDL_UpperBlit(source, &from, target, &to);
    }
    // A missing surface goes to SDL as it is, which refuses it with its own error.
    if (!target || !source)
        return SDL_UpperBlit(source, nullptr, target, nullptr);
    const SDL_Rect &clip = target->clip_rect;
    SDL_Rect from = {0, 0, 0, 0};
    SDL_Rect to = {0, 0, 0, 0};
    // An empty blit still goes to SDL, which refuses a locked surface even then.
    if (clip_blit_axis(target_x, source_x, width, source->w, clip.x, clip.w) &&
        clip_blit_axis(target_y, source_y, height, source->h, clip.y, clip.h)) {
        from = {Sint16(source_x), Sint16(source_y), Uint16(width), Uint16(height)};
        to = {Sint16(target_x), Sint16(target_y), Uint16(width), Uint16(height)};
    }
    return SDL_UpperBlit(source, &from, target, &to);
}

int blit_whole_at(SDL_Surface *target, SDL_Surface *source, long long x, long long y)
{
    if (!source)
        return SDL_UpperBlit(source, nullptr, target, nullptr);
    if (fits_position(x) && fits_position(y)) {
        SDL_Rect to = {Sint16(x), Sint16(y), Uint16(source->w), Uint16(source->h)};
        return SDL_UpperBlit(source, nullptr, target, &to);
    }
    return blit_rect(target, source, x, y, 0, 0, source->w, source->h);
}

extern "C" int surface_blit_part(SDL_Surface *target, SDL_Surface *source, int target_x, int target_y,
                                 int source_x, int source_y, int width, int height)
{
    return blit_rect(target, source, target_x, target_y, source_x, source_y, width, height);
}

extern "C" int surface_blit_clipped(SDL_Surface *target, SDL_Surface *source, int x, int y)
{
    // A missing surface goes to SDL as it is, which refuses it with its own error.
    if (!target || !source)
        return SDL_UpperBlit(source, nullptr, target, nullptr);
    Span across = clip_axis(x, target->w, source->w);
    Span down = clip_axis(y, target->h, source->h);
    return blit_rect(target, source, across.target_pos, down.target_pos, across.source_pos, down.source_pos,
                     across.len, down.len);
}

extern "C" int surface_blit_centered(SDL_Surface *target, SDL_Surface *source, int centre_x, int centre_y)
{
    if (!source)
        return SDL_UpperBlit(source, nullptr, target, nullptr);
    return blit_whole_at(target, source, 0LL + centre_x - source->w / 2, 0LL + centre_y - source->h / 2);
}

extern "C" int screenshot_save(SDL_Surface *surface)
{
    char name[32];
    struct stat created = {}; // no file has inode 0
    int n = 0;
    for (; n < kScreenshotCount; ++n) {
        screenshot_name(name, sizeof name, n);
        // Exclusive creation: an existing file is never written over.
        int fd = open(name, O_CREAT | O_EXCL | O_RDONLY, 0644);
        if (fd >= 0) {
            fstat(fd, &created);
            close(fd);
            break;
        }
    }
    if (n == kScreenshotCount)
        return -1;  // every name is taken

    // SDL_SaveBMP_RW reports failure by a non-empty error text, so an error
    // left over from an earlier call must not count against this save.
    SDL_ClearError();
    int result = SDL_SaveBMP_RW(surface, SDL_RWFromFile(name, "wb"), 1);
    // A failed save leaves no name without a picture: the file this call
    // created goes, unless something else has taken its name meanwhile.
    struct stat now;
    if (result < 0 && stat(name, &now) == 0 && now.st_dev == created.st_dev && now.st_ino == created.st_ino)
        unlink(name);
    return result;
}
