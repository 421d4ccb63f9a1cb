// gp2x_memory.cpp - the video memory allocator: hardware surfaces get blocks
// of the video memory behind the screen pages, first fit in address order from
// the screen bucket; a release joins the block with its free neighbours. A
// surface that outlives its block (a later mode set, the video's shut-down)
// moves into system memory first.
#include "gp2x_video.h"

extern "C" {
#include "SDL_error.h"
#include "SDL_stdinc.h"
#include "SDL_pixels_c.h"    // SDL_FormatChanged
#include "SDL_RLEaccel_c.h"  // SDL_UnRLESurface
}

using namespace mmsp2;

// Block size of a surface: lines rounded up to a multiple of 4 bytes. False
// for a size that no video memory holds: a negative width or height, or more
// than the whole video memory (worked out in 64 bits, so it cannot overflow).
static bool block_size(const SDL_Surface *surface, Uint32 &size)
{
    if (surface->w < 0 || surface->h < 0)
        return false;
    Sint64 line = (Sint64(surface->format->BytesPerPixel) * surface->w + 3) & ~Sint64(3);
    if (line != 0 && surface->h > Sint64(VIDEO_MEMORY_SIZE) / line)
        return false;
    size = static_cast<Uint32>(line * surface->h);
    return true;
}

// `first` absorbs the bucket behind it, which must exist.
static void absorb_next(GP2X_VideoBucket *first)
{
    GP2X_VideoBucket *gone = first->next;
    first->size += gone->size;
    first->next = gone->next;
    if (gone->next)
        gone->next->prev = first;
    SDL_free(gone);
}

extern "C" {

int GP2X_AllocHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    SDL_PrivateVideoData *hw = device->hidden;
    Uint32 size = 0;
    if (!block_size(surface, size) || static_cast<int>(size) > hw->mem_left) {
        SDL_SetError("Not enough video memory");
        return -1;
    }
    GP2X_VideoBucket *bucket = &hw->screen_bucket;
    while (bucket && (bucket->used || bucket->size < size))
        bucket = bucket->next;
    if (!bucket) {
        SDL_SetError("Video memory too fragmented");
        return -1;
    }

    if (bucket->size > size) {
        auto *rest = static_cast<GP2X_VideoBucket *>(GP2X_AllocRecord(sizeof(GP2X_VideoBucket)));
        if (!rest) {
            SDL_OutOfMemory();
            return -1;
        }
        rest->prev = bucket;
        rest->next = bucket->next;
        rest->base = bucket->base + size;
        rest->size = bucket->size - size;
        rest->used = 0;
        rest->dirty = 0;
        rest->owner = nullptr;
        if (bucket->next)
            bucket->next->prev = rest;
        bucket->next = rest;
    }
    bucket->size = size;
    bucket->used = 1;
    bucket->dirty = 0;
    bucket->owner = surface;
    hw->mem_left -= static_cast<int>(size);

    surface->flags |= SDL_HWSURFACE;
    surface->hwdata = bucket;
    surface->pixels = bucket->base;
    return 0;
}

void GP2X_FreeHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    SDL_PrivateVideoData *hw = device->hidden;
    GP2X_VideoBucket *bucket = surface->hwdata;

    if (bucket && bucket->used) {
        // A fill or blit still running into the block would land in whatever
        // surface takes the block next, after its new owner wrote it.
        if (bucket->dirty && hw->blitter)
            GP2X_WaitBlitter(hw);
        hw->mem_left += static_cast<int>(bucket->size);
        bucket->used = 0;
        bucket->owner = nullptr;
        if (bucket->next && !bucket->next->used)
            absorb_next(bucket);
        // The earlier bucket survives, so the screen bucket is never freed.
        if (bucket->prev && !bucket->prev->used)
            absorb_next(bucket->prev);
    }
    surface->hwdata = nullptr;
    surface->pixels = nullptr;
}

void GP2X_MoveToSystemMemory(SDL_VideoDevice *device, GP2X_VideoBucket *bucket)
{
    SDL_Surface *surface = bucket->owner;
    // The blitter may still be drawing into the block.
    if (bucket->dirty && device->hidden->blitter)
        GP2X_SyncBlitter(device);
    // An encoded copy is dropped while the surface is still in video memory,
    // where SDL keeps the plain pixels beside it.
    SDL_UnRLESurface(surface, 0);

    size_t size = static_cast<size_t>(surface->h) * surface->pitch;
    void *pixels = SDL_malloc(size ? size : 1);
    if (pixels) {
        SDL_memcpy(pixels, bucket->base, size);
    } else {
        // Without memory for the picture the surface is left empty: it has
        // nothing to show, and nothing draws into it.
        SDL_OutOfMemory();
        surface->w = surface->h = 0;
        SDL_SetClipRect(surface, nullptr);
    }
    surface->pixels = pixels;
    surface->hwdata = nullptr;
    surface->flags &= ~(SDL_HWSURFACE | SDL_HWACCEL);
    // Blit maps from it and into it are worked out again, for software.
    SDL_FormatChanged(surface);
    bucket->owner = nullptr;
}

const char *GP2X_CheckBuckets(SDL_VideoDevice *device)
{
    const SDL_PrivateVideoData *hw = device->hidden;
    const Uint8 *end = hw->vmem + VIDEO_MEMORY_SIZE;
    long free_total = 0;

    const GP2X_VideoBucket *prev = nullptr;
    for (const GP2X_VideoBucket *b = &hw->screen_bucket; b; prev = b, b = b->next) {
        if (b->prev != prev)
            return "a bucket's prev is not the bucket before it";
        if (prev && prev->base + prev->size != b->base)
            return "a bucket does not begin where the one before it ends";
        if (b->base < hw->vmem || b->base + b->size > end)
            return "a bucket lies outside video memory";
        if ((b->base - hw->vmem) % 4 != 0 || b->size % 4 != 0)
            return "a block is not on a 4-byte boundary";
        if (prev && !prev->used && !b->used)
            return "two neighbouring buckets are both free";
        if (!b->used)
            free_total += b->size;
        if (!b->next && b->base + b->size != end)
            return "the last bucket does not end at the end of video memory";
    }
    if (free_total != hw->mem_left)
        return "mem_left is not the sum of the free sizes";
    return nullptr;
}

} // extern "C"
