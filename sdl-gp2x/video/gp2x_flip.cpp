// gp2x_flip.cpp - page flip and palette of the GP2X video driver. For now the
// flip swaps the pages and programs the start address at once, without
// waiting for the display; the palette is not loaded.
#include "gp2x_video.h"

using namespace mmsp2;

extern "C" {

int GP2X_FlipHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    SDL_PrivateVideoData *hw = device->hidden;
    surface->pixels = hw->page[hw->current_page];
    if (surface->flags & SDL_DOUBLEBUF)
        hw->current_page = 1 - hw->current_page;
    Uint32 start = GP2X_PhysicalAddress(hw, hw->page[hw->current_page] + hw->window_offset);
    if (hw->interlaced) {
        GP2X_WriteIO(hw, IO_START_B_LOW, static_cast<Uint16>(start & 0xFFFF));
        GP2X_WriteIO(hw, IO_START_B_HIGH, static_cast<Uint16>(start >> 16));
        start += static_cast<Uint32>(hw->pitch);
    }
    GP2X_WriteIO(hw, IO_START_A_LOW, static_cast<Uint16>(start & 0xFFFF));
    GP2X_WriteIO(hw, IO_START_A_HIGH, static_cast<Uint16>(start >> 16));
    return 0;
}

int GP2X_SetColors(SDL_VideoDevice *device, int firstcolor, int ncolors, SDL_Color *colors)
{
    (void)device;
    (void)firstcolor;
    (void)ncolors;
    (void)colors;
    return 1;
}

} // extern "C"
