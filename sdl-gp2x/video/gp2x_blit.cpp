// gp2x_blit.cpp - the GP2X video driver's blitter: hardware fills and blits
// (colour key included) between surfaces in video memory, the flush, and the
// surface lock that keeps the CPU off pixels the blitter may still be on.
//
// Fills and blits program the blitter, start it and return at once, leaving
// the blocks they touched flagged dirty; the next operation waits for the
// blitter before it programs it, and a lock of a flagged surface flushes and
// waits. The screen's mutex is held while an operation that targets the
// screen programs the blitter, and by the CPU between lock and unlock.
#include "gp2x_video.h"
#include "mmsp2_blitter_regs.h"

extern "C" {
#include "SDL_blit.h"  // SDL_BlitMap, where the hardware blit is installed
#include "SDL_error.h"
}

using namespace mmsp2;

namespace {

void write_register(SDL_PrivateVideoData *hw, Uint32 offset, Uint32 value)
{
    console_write32(hw->blitter + offset / 4, value);
}

// Holds the driver's mutex while `target` is the screen, for the guard's life.
class ScreenGuard {
public:
    ScreenGuard(SDL_VideoDevice *device, SDL_Surface *target)
        : mutex_(target == device->screen ? device->hidden->lock : nullptr)
    {
        if (mutex_)
            SDL_mutexP(mutex_);
    }
    ~ScreenGuard()
    {
        if (mutex_)
            SDL_mutexV(mutex_);
    }
    ScreenGuard(const ScreenGuard &) = delete;
    ScreenGuard &operator=(const ScreenGuard &) = delete;

private:
    SDL_mutex *mutex_;
};

// Physical address of the first byte of line y of a surface in video memory.
Uint32 line_start(const SDL_PrivateVideoData *hw, const SDL_Surface *surface, int y)
{
    return GP2X_PhysicalAddress(hw, static_cast<const Uint8 *>(surface->pixels)) +
           static_cast<Uint32>(y) * surface->pitch;
}

// The byte of its 32-bit word that an address names, as the control
// registers take it.
Uint32 byte_position(Uint32 address)
{
    return (address & 3) << BYTE_POSITION_SHIFT;
}

// A surface without a block (a source that only points into video memory)
// has nothing to flag.
void mark_dirty(SDL_Surface *surface)
{
    if (surface->hwdata)
        surface->hwdata->dirty = 1;
}

} // namespace

extern "C" {

void GP2X_WaitBlitter(SDL_PrivateVideoData *hw)
{
    while (console_read32(hw->blitter + BLIT_STATUS / 4) & STATUS_BUSY) {
    }
}

int GP2X_FillHWRect(SDL_VideoDevice *device, SDL_Surface *dst, SDL_Rect *rect, Uint32 color)
{
    SDL_PrivateVideoData *hw = device->hidden;
    ScreenGuard guard(device, dst);
    int bpp = dst->format->BytesPerPixel;
    if (bpp != 1 && bpp != 2) {
        SDL_SetError("SDL: GP2X can't hardware FillRect to surface");
        return -1;
    }
    Uint32 first = line_start(hw, dst, rect->y) + static_cast<Uint32>(rect->x * bpp);
    Uint32 control = (bpp == 2 ? DST_16BPP : 0) | byte_position(first);

    GP2X_WaitBlitter(hw);
    write_register(hw, BLIT_DST_CONTROL, control);
    write_register(hw, BLIT_DST_ADDRESS, first & ~3u);
    write_register(hw, BLIT_DST_STRIDE, dst->pitch);
    write_register(hw, BLIT_SRC_CONTROL, 0);
    write_register(hw, BLIT_PATTERN_CONTROL, PATTERN_SOLID);
    write_register(hw, BLIT_COLOUR_A, color);
    write_register(hw, BLIT_COLOUR_B, color);
    write_register(hw, BLIT_SIZE, static_cast<Uint32>(rect->h) << SIZE_LINES_SHIFT | rect->w);
    write_register(hw, BLIT_CONTROL, FILL_CONTROL);
    write_register(hw, BLIT_STATUS, STATUS_START);
    mark_dirty(dst);
    return 0;
}

int GP2X_CheckHWBlit(SDL_VideoDevice *device, SDL_Surface *src, SDL_Surface *dst)
{
    (void)device;
    (void)dst;
    if (src->flags & SDL_SRCALPHA) {
        src->flags &= ~SDL_HWACCEL;
        return 0;
    }
    src->flags |= SDL_HWACCEL;
    src->map->hw_blit = GP2X_HWBlit;
    return 0;
}

int GP2X_HWBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect)
{
    SDL_VideoDevice *device = current_video;
    SDL_PrivateVideoData *hw = device->hidden;
    ScreenGuard guard(device, dst);
    int sx = srcrect->x, sy = srcrect->y, dx = dstrect->x, dy = dstrect->y;
    int w = srcrect->w, h = srcrect->h;

    Uint32 control = ROP_COPY;
    if (src->flags & SDL_SRCCOLORKEY)
        control |= CONTROL_COLOUR_KEY | src->format->colorkey << CONTROL_KEY_SHIFT;
    Sint32 src_stride = src->pitch, dst_stride = dst->pitch;
    if (src != dst) {
        control |= CONTROL_LEFT_TO_RIGHT | CONTROL_TOP_TO_BOTTOM;
    } else {
        // Within one surface, run away from the overlap: from the last pixel
        // of each line when moving right, from the bottom line when moving down.
        if (sx >= dx) {
            control |= CONTROL_LEFT_TO_RIGHT;
        } else {
            sx += w - 1;
            dx += w - 1;
        }
        if (sy >= dy) {
            control |= CONTROL_TOP_TO_BOTTOM;
        } else {
            sy += h - 1;
            dy += h - 1;
            src_stride = -src_stride;
            dst_stride = -dst_stride;
        }
    }

    Uint32 src_first = line_start(hw, src, sy);
    Uint32 format = 0;
    switch (src->format->BitsPerPixel) {
    case 8:
        src_first += static_cast<Uint32>(sx);
        format = byte_position(src_first);
        break;
    case 16:
        src_first += static_cast<Uint32>(2 * sx);
        format = SRC_FORMAT_16BPP | byte_position(src_first);
        break;
    case 1:
        // The first pixel's index in its word: its byte's position, then the
        // pixel within the byte.
        src_first += static_cast<Uint32>(sx >> 3);
        format = SRC_FORMAT_1BPP | byte_position(src_first) | static_cast<Uint32>(sx & 7);
        break;
    default:
        SDL_SetError("Invalid bit depth for GP2X_HWBlit");
        return -1;
    }

    Uint32 dst_first = line_start(hw, dst, dy);
    Uint32 dst_control = 0;
    if (dst->format->BitsPerPixel == 16) {
        dst_first += static_cast<Uint32>(2 * dx);
        dst_control = DST_16BPP | byte_position(dst_first);
    } else {
        dst_first += static_cast<Uint32>(dx);
        dst_control = byte_position(dst_first);
    }

    GP2X_WaitBlitter(hw);
    write_register(hw, BLIT_DST_CONTROL, dst_control);
    write_register(hw, BLIT_DST_ADDRESS, dst_first & ~3u);
    write_register(hw, BLIT_DST_STRIDE, static_cast<Uint32>(dst_stride));
    write_register(hw, BLIT_COLOUR_A, hw->expand_colour_a);
    write_register(hw, BLIT_COLOUR_B, hw->expand_colour_b);
    write_register(hw, BLIT_PATTERN_CONTROL, 0);
    write_register(hw, BLIT_SIZE, static_cast<Uint32>(h) << SIZE_LINES_SHIFT | static_cast<Uint32>(w));
    write_register(hw, BLIT_CONTROL, control | CONTROL_ENABLE);
    write_register(hw, BLIT_SRC_CONTROL, SRC_ENABLE | SRC_FROM_MEMORY | format);
    write_register(hw, BLIT_SRC_ADDRESS, src_first & ~3u);
    write_register(hw, BLIT_SRC_STRIDE, static_cast<Uint32>(src_stride));
    write_register(hw, BLIT_STATUS, STATUS_START);
    mark_dirty(src);
    mark_dirty(dst);
    return 0;
}

void GP2X_FlushBlitter(SDL_VideoDevice *device)
{
    SDL_PrivateVideoData *hw = device->hidden;
    GP2X_WaitBlitter(hw);
    write_register(hw, BLIT_DST_CONTROL, FLUSH_DST_CONTROL);
    write_register(hw, BLIT_DST_ADDRESS, VIDEO_MEMORY_BASE);
    write_register(hw, BLIT_DST_STRIDE, 0);
    write_register(hw, BLIT_SRC_CONTROL, FLUSH_SRC_CONTROL);
    write_register(hw, BLIT_PATTERN_CONTROL, 0);
    write_register(hw, BLIT_SIZE, FLUSH_SIZE);
    write_register(hw, BLIT_CONTROL, FLUSH_CONTROL);
    write_register(hw, BLIT_STATUS, STATUS_START);
    GP2X_WaitBlitter(hw);
}

int GP2X_LockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    SDL_PrivateVideoData *hw = device->hidden;
    if (surface == device->screen)
        SDL_mutexP(hw->lock); // held until GP2X_UnlockHWSurface
    if (surface->hwdata && surface->hwdata->dirty)
        GP2X_SyncBlitter(device);
    return 0;
}

void GP2X_SyncBlitter(SDL_VideoDevice *device)
{
    SDL_PrivateVideoData *hw = device->hidden;
    // Once the blitter is idle every operation started before has ended, so
    // every block is clean.
    GP2X_FlushBlitter(device);
    for (GP2X_VideoBucket *b = &hw->screen_bucket; b; b = b->next)
        b->dirty = 0;
    GP2X_WaitBlitter(hw);
}

void GP2X_UnlockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    if (surface == device->screen)
        SDL_mutexV(device->hidden->lock);
}

} // extern "C"
