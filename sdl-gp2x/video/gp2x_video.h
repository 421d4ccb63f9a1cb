/* gp2x_video.h - the GP2X video driver: its extra public functions, and for
 * the driver itself its private record, the video-memory bucket record and
 * every function of the driver.
 *
 * A program includes it as C or C++ and sees the extra functions alone; the
 * driver files and the driver tests define GP2X_VIDEO_INTERNAL and include it
 * as C++ with SDL's internal headers.
 */
#ifndef GP2X_VIDEO_H
#define GP2X_VIDEO_H

#include "SDL_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The driver's extra public functions, exported by the system's libSDL. They
 * act on the GP2X driver that SDL runs; under another video driver, or
 * without a video device, they change nothing. */
/* The colours a 1-bit source expands to at the next hardware blits: the first
 * goes to blitter register 0x28, the second to 0x24. */
void GP2X_SetExpandColours(Uint16 first, Uint16 second);
/* Fills w and h with the physical display size; returns 1 when the display
 * is interlaced, 0 when not, -1 without a video device or for a NULL
 * rectangle (SDL_GetError says which). */
int GP2X_GetDisplaySize(SDL_Rect *size);
/* Shows the window of the virtual screen scaled to the whole display; clamps
 * the rectangle in place. A double-buffered screen takes it at the next flip,
 * any other at once; before a mode is set it does nothing. A NULL rectangle,
 * or one of width or height 0, changes nothing and sets SDL's error. */
void GP2X_SetDisplayWindow(SDL_Rect *window);

#ifdef __cplusplus
}
#endif

#ifdef GP2X_VIDEO_INTERNAL

#include <stddef.h>
#include <stdint.h>

#include "console_io.h"
#include "mmsp2_io_regs.h"

extern "C" {
#include "SDL_config.h"
#include "SDL_mutex.h"
#include "SDL_video.h"
#include "SDL_sysvideo.h"
}

/* One stretch of video memory in the address-ordered list that starts at the
 * screen bucket. A hardware surface's hwdata points to its bucket, and a used
 * bucket other than the screen's points back to its surface. */
struct private_hwdata {
    struct private_hwdata *prev; /* the bucket below; null for the screen bucket */
    struct private_hwdata *next; /* the bucket above; null for the last */
    Uint8 *base;                 /* first byte, inside the video memory mapping */
    Uint32 size;                 /* length in bytes */
    Sint16 used;                 /* 1 while a surface owns the stretch */
    Sint16 dirty;                /* 1 while a blitter operation may touch it */
    SDL_Surface *owner;          /* the hardware surface in it; null for the screen and free */
};
typedef struct private_hwdata GP2X_VideoBucket;

/* Number of fullscreen modes that ListModes offers. */
#define GP2X_MODE_COUNT 8
/* Number of display registers saved at initialisation and restored at release. */
#define GP2X_SAVED_REGISTER_COUNT 12

/* The driver's state, hung on the device's hidden. */
struct SDL_PrivateVideoData {
    int memfd;             /* /dev/mem, -1 while not open */
    int window_offset;     /* byte offset in a page of the first byte shown */
    int width;             /* virtual screen, pixels */
    int height;            /* virtual screen, lines */
    int pitch;             /* bytes per virtual line */
    int phys_width;        /* physical display, pixels */
    int phys_height;       /* physical display, lines */
    int line_stride;       /* line-stride register: pitch, doubled when interlaced */
    int interlaced;        /* 1 on an interlaced display */
    int hscale;            /* horizontal scale factor */
    int vscale;            /* vertical scale factor */
    SDL_mutex *lock;       /* guards CPU access to the screen against the blitter */
    Uint16 saved_clock_enable;   /* bit 10 of 0x904 as found: 0 or 0x400 */
    Uint16 saved_display_enable; /* bit 2 of 0x90a as found: 0 or 4 */
    Uint16 expand_colour_a;      /* blitter register 0x24 */
    Uint16 expand_colour_b;      /* blitter register 0x28 */
    Uint8 *vmem;           /* video memory mapping; null while not mapped */
    int current_page;      /* index into page of the page shown */
    Uint8 *page[2];        /* start of each page */
    volatile Uint16 *io;   /* I/O register block mapping; null while not mapped */
    volatile Uint32 *blitter;         /* blitter register mapping; null while not mapped */
    GP2X_VideoBucket screen_bucket;   /* first bucket of the list: the screen */
    Uint8 *free_start;     /* first byte after the screen pages */
    int mem_left;          /* bytes of video memory in free buckets */
    SDL_Rect *mode_list[GP2X_MODE_COUNT + 1]; /* largest first, then a null */
    Uint16 saved_registers[GP2X_SAVED_REGISTER_COUNT]; /* display registers as found */
};

/* One 16-bit access of the I/O register block, by byte offset, through the seam. */
static inline Uint16 GP2X_ReadIO(const struct SDL_PrivateVideoData *hw, Uint32 offset)
{
    return console_read16(hw->io + offset / 2);
}

static inline void GP2X_WriteIO(struct SDL_PrivateVideoData *hw, Uint32 offset, Uint16 value)
{
    console_write16(hw->io + offset / 2, value);
}

extern "C" {

/* ---- Device, initialisation and modes (gp2x_video.cpp) ------------------ */

extern VideoBootStrap GP2X_bootstrap;
int GP2X_Available(void);
SDL_VideoDevice *GP2X_CreateDevice(int devindex);
int GP2X_VideoInit(SDL_VideoDevice *device, SDL_PixelFormat *vformat);
SDL_Rect **GP2X_ListModes(SDL_VideoDevice *device, SDL_PixelFormat *format, Uint32 flags);
SDL_Surface *GP2X_SetVideoMode(SDL_VideoDevice *device, SDL_Surface *current,
                               int width, int height, int bpp, Uint32 flags);
void GP2X_UpdateRects(SDL_VideoDevice *device, int numrects, SDL_Rect *rects);
/* Moves every hardware surface still in video memory into system memory,
 * then frees every bucket after the screen bucket. */
void GP2X_FreeBuckets(SDL_VideoDevice *device);
void GP2X_VideoQuit(SDL_VideoDevice *device);
void GP2X_DeleteDevice(SDL_VideoDevice *device);
void GP2X_InitOSKeymap(SDL_VideoDevice *device);
void GP2X_PumpEvents(SDL_VideoDevice *device);
/* A driver record of `size` bytes cleared to zero, or null: every record the
 * driver allocates (device, private record, mode rectangles, buckets). */
void *GP2X_AllocRecord(size_t size);
/* Physical address of a pointer into the video memory mapping. */
Uint32 GP2X_PhysicalAddress(const struct SDL_PrivateVideoData *hw, const Uint8 *p);

/* ---- Video memory allocator (gp2x_memory.cpp) --------------------------- */

int GP2X_AllocHWSurface(SDL_VideoDevice *device, SDL_Surface *surface);
void GP2X_FreeHWSurface(SDL_VideoDevice *device, SDL_Surface *surface);
/* Moves a hardware surface out of its bucket into system memory, its picture
 * kept: from then on SDL's software paths serve it and SDL_FreeSurface frees
 * it without the driver. The bucket is left as it is. */
void GP2X_MoveToSystemMemory(SDL_VideoDevice *device, GP2X_VideoBucket *bucket);
/* For tests: null when the bucket list keeps its invariants, else the first
 * one broken, in words. */
const char *GP2X_CheckBuckets(SDL_VideoDevice *device);

/* ---- Blitter and surface locking (gp2x_blit.cpp) ------------------------ */

int GP2X_CheckHWBlit(SDL_VideoDevice *device, SDL_Surface *src, SDL_Surface *dst);
int GP2X_FillHWRect(SDL_VideoDevice *device, SDL_Surface *dst, SDL_Rect *rect, Uint32 color);
int GP2X_LockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface);
void GP2X_UnlockHWSurface(SDL_VideoDevice *device, SDL_Surface *surface);
/* Blitter engineer: further declarations of gp2x_blit.cpp below. */
/* The hardware blit that GP2X_CheckHWBlit installs in a source's blit map. */
int GP2X_HWBlit(SDL_Surface *src, SDL_Rect *srcrect, SDL_Surface *dst, SDL_Rect *dstrect);
/* Waits until the blitter is idle: polls its busy bit, without a time limit. */
void GP2X_WaitBlitter(struct SDL_PrivateVideoData *hw);
/* Waits, runs the blitter's keep-destination flush and waits again: after it
 * every operation started before has ended. */
void GP2X_FlushBlitter(SDL_VideoDevice *device);
/* Lets the CPU at every block: flushes, clears every bucket's dirty flag and
 * waits for the blitter. */
void GP2X_SyncBlitter(SDL_VideoDevice *device);

/* ---- Page flip, palette and display window (gp2x_flip.cpp) -------------- */

int GP2X_FlipHWSurface(SDL_VideoDevice *device, SDL_Surface *surface);
int GP2X_SetColors(SDL_VideoDevice *device, int firstcolor, int ncolors, SDL_Color *colors);

} /* extern "C" */

#endif /* GP2X_VIDEO_INTERNAL */

#endif /* GP2X_VIDEO_H */
