// gp2x_flip.cpp - what the display shows while a mode stays set: the page flip
// on the display's sync bit, the 8-bit palette, and the driver's extra public
// functions (expand colours, display size, display window).
#include "gp2x_video.h"

extern "C" {
#include "SDL_error.h"
}

using namespace mmsp2;

// The scale factor that means one source pixel per physical pixel, and the
// value the display window uses instead when only the width matches.
static constexpr int SCALE_ONE = 1024, SCALE_ONE_WINDOWED = 1025;
// The smallest window: its left and top edges stay this far inside.
static constexpr int WINDOW_MIN = 8;

// The driver's record while SDL runs this driver; null without a video
// device, or under another driver, whose record is none of ours.
static SDL_PrivateVideoData *running_record()
{
    SDL_VideoDevice *device = current_video;
    if (!device || device->free != GP2X_DeleteDevice)
        return nullptr;
    return device->hidden;
}

// Programs the start address of the shown page plus the window offset, then
// the scale factors. On an interlaced display the second pair takes the
// window's first line and the first pair the line after it.
static void program_display(SDL_PrivateVideoData *hw)
{
    Uint32 start = GP2X_PhysicalAddress(hw, hw->page[hw->current_page] + hw->window_offset);
    if (hw->interlaced) {
        GP2X_WriteIO(hw, IO_START_B_LOW, static_cast<Uint16>(start & 0xFFFF));
        GP2X_WriteIO(hw, IO_START_B_HIGH, static_cast<Uint16>(start >> 16));
        start += static_cast<Uint32>(hw->pitch);
    }
    GP2X_WriteIO(hw, IO_START_A_LOW, static_cast<Uint16>(start & 0xFFFF));
    GP2X_WriteIO(hw, IO_START_A_HIGH, static_cast<Uint16>(start >> 16));
    GP2X_WriteIO(hw, IO_SCALE_H, static_cast<Uint16>(hw->hscale));
    GP2X_WriteIO(hw, IO_SCALE_V_LOW, static_cast<Uint16>(hw->vscale & 0xFFFF));
    GP2X_WriteIO(hw, IO_SCALE_V_HIGH, static_cast<Uint16>(hw->vscale >> 16));
}

static bool sync_high(SDL_PrivateVideoData *hw)
{
    return (GP2X_ReadIO(hw, IO_DISPLAY_STATUS) & DISPLAY_STATUS_VSYNC) != 0;
}

extern "C" {

int GP2X_FlipHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    SDL_PrivateVideoData *hw = device->hidden;

    // The blitter may still be drawing into the page about to be shown.
    if (surface->hwdata && surface->hwdata->dirty) {
        for (GP2X_VideoBucket *b = &hw->screen_bucket; b; b = b->next)
            b->dirty = 0;
        GP2X_WaitBlitter(hw);
        GP2X_FlushBlitter(device);
    }

    while (sync_high(hw)) {
    }
    surface->pixels = hw->page[hw->current_page];
    if (surface->flags & SDL_DOUBLEBUF)
        hw->current_page = 1 - hw->current_page;
    program_display(hw);
    // Returning just after the rise paces a loop at one flip per frame.
    while (!sync_high(hw)) {
    }
    return 0;
}

int GP2X_SetColors(SDL_VideoDevice *device, int firstcolor, int ncolors, SDL_Color *colors)
{
    SDL_PrivateVideoData *hw = device->hidden;
    GP2X_WriteIO(hw, IO_PALETTE_INDEX, static_cast<Uint16>(firstcolor));
    for (int i = 0; i < ncolors; i++) {
        GP2X_WriteIO(hw, IO_PALETTE_DATA, static_cast<Uint16>(colors[i].g << 8 | colors[i].b));
        GP2X_WriteIO(hw, IO_PALETTE_DATA, colors[i].r);
    }
    return 1;
}

void GP2X_SetExpandColours(Uint16 first, Uint16 second)
{
    SDL_PrivateVideoData *hw = running_record();
    if (!hw)
        return;
    hw->expand_colour_b = first;
    hw->expand_colour_a = second;
}

int GP2X_GetDisplaySize(SDL_Rect *size)
{
    if (!size) {
        SDL_SetError("GP2X_GetDisplaySize: passed a NULL rectangle");
        return -1;
    }
    SDL_PrivateVideoData *hw = running_record();
    if (!hw)
        return -1;
    size->w = static_cast<Uint16>(hw->phys_width);
    size->h = static_cast<Uint16>(hw->phys_height);
    return hw->interlaced;
}

void GP2X_SetDisplayWindow(SDL_Rect *window)
{
    if (!window) {
        SDL_SetError("GP2X_SetDisplayWindow: passed a NULL rectangle");
        return;
    }
    // A window without pixels would give a scale factor of 0; the display
    // keeps the window it has.
    if (window->w == 0 || window->h == 0) {
        SDL_SetError("GP2X_SetDisplayWindow: the window has no width or height");
        return;
    }
    SDL_PrivateVideoData *hw = running_record();
    // Before a mode is set there is no virtual screen to show a part of.
    if (!hw || !current_video->screen || hw->width == 0)
        return;

    int x = window->x, y = window->y, w = window->w, h = window->h;
    if (x < 0)
        x = 0;
    if (x > hw->width - WINDOW_MIN)
        x = hw->width - WINDOW_MIN;
    if (y < 0)
        y = 0;
    if (y > hw->height - WINDOW_MIN)
        y = hw->height - WINDOW_MIN;
    if (x + w > hw->width)
        w = hw->width - x;
    if (y + h > hw->height)
        h = hw->height - y;
    window->x = static_cast<Sint16>(x);
    window->y = static_cast<Sint16>(y);
    window->w = static_cast<Uint16>(w);
    window->h = static_cast<Uint16>(h);

    int hscale = (w * SCALE_ONE) / hw->phys_width;
    if (hscale == SCALE_ONE && h != hw->phys_height)
        hscale = SCALE_ONE_WINDOWED;
    hw->hscale = hscale;
    hw->vscale = (hw->pitch * h) / hw->phys_height;
    SDL_Surface *screen = current_video->screen;
    hw->window_offset = (hw->pitch * y + x * screen->format->BytesPerPixel) & ~3;

    // A double-buffered screen gets the window at its next flip.
    if (screen->flags & SDL_DOUBLEBUF)
        return;
    program_display(hw);
}

} // extern "C"
