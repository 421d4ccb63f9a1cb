// gp2x_blit.cpp - surface locking and fills for the GP2X video driver. For
// now fills are done by the processor and blits are left to SDL's software
// blitters; the screen's lock guards processor access to it.
#include "gp2x_video.h"

extern "C" {
#include "SDL_stdinc.h"
}

extern "C" {

// No hardware blits yet: SDL keeps its software blitters for every source.
int GP2X_CheckHWBlit(SDL_VideoDevice *device, SDL_Surface *src, SDL_Surface *dst)
{
    (void)device;
    (void)dst;
    src->flags &= ~SDL_HWACCEL;
    return 0;
}

int GP2X_FillHWRect(SDL_VideoDevice *device, SDL_Surface *dst, SDL_Rect *rect, Uint32 color)
{
    int bpp = dst->format->BytesPerPixel;
    if (bpp != 1 && bpp != 2)
        return -1;
    bool screen = dst == device->screen;
    if (screen)
        SDL_mutexP(device->hidden->lock);
    Uint8 *row = static_cast<Uint8 *>(dst->pixels) + rect->y * dst->pitch + rect->x * bpp;
    for (int y = 0; y < rect->h; y++, row += dst->pitch) {
        if (bpp == 1) {
            SDL_memset(row, static_cast<int>(color & 0xFF), rect->w);
            continue;
        }
        Uint16 *pixel = reinterpret_cast<Uint16 *>(row);
        for (int x = 0; x < rect->w; x++)
            pixel[x] = static_cast<Uint16>(color);
    }
    if (screen)
        SDL_mutexV(device->hidden->lock);
    return 0;
}

int GP2X_LockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    if (surface == device->screen)
        SDL_mutexP(device->hidden->lock);
    return 0;
}

void GP2X_UnlockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    if (surface == device->screen)
        SDL_mutexV(device->hidden->lock);
}

} // extern "C"
