// gp2x_video.cpp - the GP2X video driver's device: bootstrap, creation,
// initialisation (mappings, saved display registers, mode list), the mode set
// that lays out the screen pages and programs the scaler, shut-down and release.
#include "gp2x_video.h"

#include <fcntl.h>    // O_RDWR
#include <sys/mman.h> // PROT_*, MAP_SHARED, MAP_FAILED
#include <unistd.h>   // close

extern "C" {
#include "SDL_error.h"
#include "SDL_stdinc.h"
#include "SDL_pixels_c.h" // SDL_ReallocFormat
}

using namespace mmsp2;

// Display registers saved at initialisation and written back at release, in
// this order.
static constexpr Uint32 SAVED_REGISTERS[GP2X_SAVED_REGISTER_COUNT] = {
    IO_SCALE_H,      IO_SCALE_V_LOW,   IO_SCALE_V_HIGH,  IO_LINE_STRIDE,
    IO_RGB_CONTROL,  IO_RGB_CONTROL_2, IO_RGB_CONTROL_3, IO_RGB_CONTROL_4,
    IO_START_A_LOW,  IO_START_A_HIGH,  IO_START_B_LOW,   IO_START_B_HIGH,
};

// The fullscreen modes, largest first: SDL's closest-size search relies on it.
static constexpr struct { Uint16 w, h; } MODES[GP2X_MODE_COUNT] = {
    {1024, 768}, {800, 600}, {720, 576}, {720, 480},
    {640, 480},  {640, 400}, {320, 240}, {320, 200},
};

// Virtual screen limits.
static constexpr int MIN_WIDTH = 64, MAX_WIDTH = 1024;
// Height is only clamped to these limits; width is also rounded up to a multiple of 8 in
// GP2X_SetVideoMode.
static constexpr int MIN_HEIGHT = 64, MAX_HEIGHT = 768;

// Screen flags that every mode gets.
static constexpr Uint32 SCREEN_FLAGS = SDL_FULLSCREEN | SDL_NOFRAME | SDL_HWSURFACE;

extern "C" {

// Zero-filled, so every pointer in a new record starts null and every count 0: VideoQuit and
// GP2X_DeleteDevice rely on this to tell which resources exist after a partial initialisation.
void *GP2X_AllocRecord(size_t size)
{
    return SDL_calloc(1, size);
}

// The video memory mapping begins at physical VIDEO_MEMORY_BASE, so the offset into the mapping is
// added to that base. For example, vmem + 0x100 gives VIDEO_MEMORY_BASE + 0x100; p must lie inside
// the mapping.
Uint32 GP2X_PhysicalAddress(const SDL_PrivateVideoData *hw, const Uint8 *p)
{
    return static_cast<Uint32>(p - hw->vmem) + VIDEO_MEMORY_BASE;
}

// No probing happens here; a console without the devices fails later, in GP2X_VideoInit.
int GP2X_Available(void)
{
    return 1;
}

SDL_VideoDevice *GP2X_CreateDevice(int devindex)
{
    (void)devindex;
    // The record is zeroed, so every callback not set below is already null.
    auto *device = static_cast<SDL_VideoDevice *>(GP2X_AllocRecord(sizeof(SDL_VideoDevice)));
    if (!device) {
        SDL_OutOfMemory();
        return nullptr;
    }
    device->hidden = static_cast<SDL_PrivateVideoData *>(GP2X_AllocRecord(sizeof(SDL_PrivateVideoData)));
    if (!device->hidden) {
        SDL_OutOfMemory();
        SDL_free(device);
        return nullptr;
    }
    // GP2X_DeleteDevice closes memfd only when it is not negative.
    device->hidden->memfd = -1; // descriptor 0 is a valid descriptor

    device->VideoInit = GP2X_VideoInit;
    device->ListModes = GP2X_ListModes;
    device->SetVideoMode = GP2X_SetVideoMode;
    device->ToggleFullScreen = nullptr;
    device->UpdateMouse = nullptr;
    device->CreateYUVOverlay = nullptr;
    device->SetColors = GP2X_SetColors;
    device->UpdateRects = GP2X_UpdateRects;
    device->VideoQuit = GP2X_VideoQuit;
    device->AllocHWSurface = GP2X_AllocHWSurface;
    device->CheckHWBlit = GP2X_CheckHWBlit;
    device->FillHWRect = GP2X_FillHWRect;
    device->SetHWColorKey = nullptr;
    device->SetHWAlpha = nullptr;
    device->LockHWSurface = GP2X_LockHWSurface;
    device->UnlockHWSurface = GP2X_UnlockHWSurface;
    device->FlipHWSurface = GP2X_FlipHWSurface;
    device->FreeHWSurface = GP2X_FreeHWSurface;
    device->SetGamma = nullptr;
    device->GetGamma = nullptr;
    device->SetGammaRamp = nullptr;
    device->GetGammaRamp = nullptr;
    device->GL_LoadLibrary = nullptr;
    device->GL_GetProcAddress = nullptr;
    device->GL_GetAttribute = nullptr;
    device->GL_MakeCurrent = nullptr;
    device->GL_SwapBuffers = nullptr;
    device->SetCaption = nullptr;
    device->SetIcon = nullptr;
    device->IconifyWindow = nullptr;
    device->GrabInput = nullptr;
    device->GetWMInfo = nullptr;
    device->FreeWMCursor = nullptr;
    device->CreateWMCursor = nullptr;
    device->ShowWMCursor = nullptr;
    device->WarpWMCursor = nullptr;
    device->MoveWMCursor = nullptr;
    device->CheckMouseMode = nullptr;
    device->InitOSKeymap = GP2X_InitOSKeymap;
    device->PumpEvents = GP2X_PumpEvents;
    // GP2X_DeleteDevice also serves as the driver's signature: gp2x_flip.cpp checks device->free
    // against it before it trusts device->hidden.
    device->free = GP2X_DeleteDevice;
    return device;
}

// Gives SDL the driver's name, description, availability test and creation function.
VideoBootStrap GP2X_bootstrap = {
    "GP2X", "SDL GP2X video driver", GP2X_Available, GP2X_CreateDevice,
};

// Maps one physical window of /dev/mem shared for reading and writing; null
// when the mapping fails.
static void *map_window(const SDL_PrivateVideoData *hw, Uint32 physical, size_t length)
{
    // For /dev/mem the file offset is the physical address, so the window starts exactly at
    // `physical`.
    void *p = console_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, hw->memfd,
                           static_cast<off_t>(physical));
    return p == MAP_FAILED ? nullptr : p;
}

// Reports a failure of initialisation: the message, then VideoQuit.
static int init_failed(SDL_VideoDevice *device, const char *message)
{
    // A null message stands for a failed allocation.
    if (message)
        SDL_SetError("%s", message);
    else
        SDL_OutOfMemory();
    // VideoQuit frees only the mutex, the mode rectangles and the buckets. The mappings and memfd
    // stay open until GP2X_DeleteDevice.
    GP2X_VideoQuit(device);
    return -1;
}

int GP2X_VideoInit(SDL_VideoDevice *device, SDL_PixelFormat *vformat)
{
    SDL_PrivateVideoData *hw = device->hidden;

    // The resources are acquired in this order: mutex, /dev/mem, video memory, registers, blitter.
    // GP2X_DeleteDevice infers from a mapped blitter that the registers below were saved.
    hw->lock = SDL_CreateMutex();
    if (!hw->lock)
        return init_failed(device, "Unable to create lock mutex");
    int fd = console_open("/dev/mem", O_RDWR);
    if (fd < 0)
        return init_failed(device, "Unable to open /dev/mem\n");
    hw->memfd = fd;
    hw->vmem = static_cast<Uint8 *>(map_window(hw, VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE));
    if (!hw->vmem)
        return init_failed(device, "Unable to get video memory");
    hw->io = static_cast<volatile Uint16 *>(map_window(hw, IO_BASE, IO_SIZE));
    if (!hw->io)
        return init_failed(device, "Unable to get hardware registers");
    hw->blitter = static_cast<volatile Uint32 *>(map_window(hw, BLITTER_BASE, BLITTER_SIZE));
    if (!hw->blitter)
        return init_failed(device, "Unable to get blitter registers");

    // RGB565: red takes the top 5 bits, green the middle 6 and blue the low 5.
    vformat->BitsPerPixel = 16;
    vformat->BytesPerPixel = 2;
    vformat->Rmask = 0xF800;
    vformat->Gmask = 0x07E0;
    vformat->Bmask = 0x001F;
    vformat->Amask = 0;
    device->info.hw_available = 1;
    device->info.wm_available = 0;

    // Only whether the display clock and display enable were on is kept, so that release switches
    // them off only if initialisation switched them on.
    hw->saved_clock_enable = GP2X_ReadIO(hw, IO_CLOCK_ENABLE) & CLOCK_ENABLE_DISPLAY;
    hw->saved_display_enable = GP2X_ReadIO(hw, IO_DISPLAY_ENABLE) & DISPLAY_ENABLE_BIT;
    GP2X_WriteIO(hw, IO_CLOCK_ENABLE, GP2X_ReadIO(hw, IO_CLOCK_ENABLE) | CLOCK_ENABLE_DISPLAY);
    GP2X_WriteIO(hw, IO_DISPLAY_ENABLE, GP2X_ReadIO(hw, IO_DISPLAY_ENABLE) | DISPLAY_ENABLE_BIT);

    // The values are stored in SAVED_REGISTERS order; GP2X_DeleteDevice writes them back in the
    // same order.
    for (int i = 0; i < GP2X_SAVED_REGISTER_COUNT; i++)
        hw->saved_registers[i] = GP2X_ReadIO(hw, SAVED_REGISTERS[i]);
    // SDL reports video memory in kilobytes.
    device->info.video_mem = VIDEO_MEMORY_SIZE / 1024;

    // The registers hold the size minus one; a reading of 319 gives 320.
    hw->phys_width = GP2X_ReadIO(hw, IO_DISPLAY_WIDTH) + 1;
    hw->phys_height = GP2X_ReadIO(hw, IO_DISPLAY_HEIGHT) + 1;
    hw->interlaced = (GP2X_ReadIO(hw, IO_DISPLAY_CONTROL) & DISPLAY_CONTROL_INTERLACED) ? 1 : 0;

    // If an allocation fails partway through, init_failed runs VideoQuit on the rectangles made so
    // far; entries not yet made are still null from the zeroed record.
    for (int i = 0; i < GP2X_MODE_COUNT; i++) {
        auto *rect = static_cast<SDL_Rect *>(GP2X_AllocRecord(sizeof(SDL_Rect)));
        if (!rect)
            return init_failed(device, nullptr);
        rect->w = MODES[i].w;
        rect->h = MODES[i].h;
        hw->mode_list[i] = rect;
    }
    // The list has GP2X_MODE_COUNT + 1 entries, and SDL stops at the null one.
    hw->mode_list[GP2X_MODE_COUNT] = nullptr;

    device->info.blit_hw = 1;
    device->info.blit_hw_CC = 1;
    device->info.blit_fill = 1;
    return 0;
}

SDL_Rect **GP2X_ListModes(SDL_VideoDevice *device, SDL_PixelFormat *format, Uint32 flags)
{
    // Only 8- and 16-bit formats have modes; null tells SDL that none fits.
    if (format->BitsPerPixel != 8 && format->BitsPerPixel != 16)
        return nullptr;
    if (flags & SDL_FULLSCREEN)
        return device->hidden->mode_list;
    // The value -1 tells SDL that any size is accepted; GP2X_SetVideoMode clamps and rounds
    // whatever it gets.
    return reinterpret_cast<SDL_Rect **>(-1);
}

SDL_Surface *GP2X_SetVideoMode(SDL_VideoDevice *device, SDL_Surface *current,
                               int width, int height, int bpp, Uint32 flags)
{
    SDL_PrivateVideoData *hw = device->hidden;

    // Lowered first, so that rounding up cannot overflow; a width up to the
    // limit rounds to at most the limit, a multiple of 8.
    if (width > MAX_WIDTH)
        width = MAX_WIDTH;
    // Worked cases: 100 becomes 104, 1030 becomes 1024, and 30 becomes 32 and then MIN_WIDTH, 64.
    width = (width + 7) & ~7;
    if (width < MIN_WIDTH)
        width = MIN_WIDTH;
    if (height < MIN_HEIGHT)
        height = MIN_HEIGHT;
    if (height > MAX_HEIGHT)
        height = MAX_HEIGHT;
    // Any request above 8 bits, 24 and 32 included, gets 16.
    int depth = bpp > 8 ? 16 : 8;
    int pitch = width * (depth / 8);
    int frame = pitch * height;
    int pages = (flags & SDL_DOUBLEBUF) ? 2 : 1;
    // Worked case: 320x240 at 16 bits, double-buffered, gives a pitch of 640, a frame of 153600
    // and 307200 bytes taken from video memory. Without room left over, no free bucket is made.
    int free_amount = static_cast<int>(VIDEO_MEMORY_SIZE) - pages * frame;

    // The free bucket comes first, so that a mode set without one fails
    // before anything, the registers included, has changed.
    GP2X_VideoBucket *rest = nullptr;
    if (free_amount > 0) {
        rest = static_cast<GP2X_VideoBucket *>(GP2X_AllocRecord(sizeof(GP2X_VideoBucket)));
        if (!rest) {
            SDL_OutOfMemory();
            return nullptr;
        }
    }
    // The masks are passed as 0, so SDL chooses the format's own masks for the depth.
    if (!SDL_ReallocFormat(current, depth, 0, 0, 0, 0)) {
        SDL_free(rest);
        SDL_SetError("Couldn't allocate new pixel format for requested mode");
        return nullptr;
    }

    // The flags are replaced, not merged, so any requested flag not added below is dropped.
    current->flags = SCREEN_FLAGS;
    if (depth == 8)
        current->flags |= SDL_HWPALETTE;
    if (flags & SDL_DOUBLEBUF)
        current->flags |= SDL_DOUBLEBUF;
    current->w = hw->width = width;
    current->h = hw->height = height;
    current->pitch = static_cast<Uint16>(pitch);
    hw->pitch = pitch;
    // Each interlaced field shows every other line, so the controller steps two lines at a time;
    // the second field starts one pitch further on.
    hw->line_stride = hw->interlaced ? 2 * pitch : pitch;
    // The device's screen is left to SDL, which sets it once the mode set
    // returns: with a screen in place SDL would post a resize event.
    hw->hscale = (width * 1024) / hw->phys_width;
    hw->vscale = (pitch * height) / hw->phys_height;

    // A new mode shows the whole screen again, starting from page 0.
    hw->window_offset = 0;
    hw->current_page = 0;
    hw->page[0] = hw->vmem;
    // With double buffering, drawing goes to page 1 while page 0, programmed below, is shown; each
    // flip swaps them.
    current->pixels = hw->vmem;
    // Everything from here to the end of video memory is left for hardware surfaces.
    hw->free_start = hw->vmem + frame;
    if (flags & SDL_DOUBLEBUF) {
        hw->page[1] = hw->vmem + frame;
        current->pixels = hw->page[1];
        hw->free_start += frame;
    }

    // The old bucket list described the previous layout, so its surfaces must leave video memory
    // before the new layout is recorded.
    GP2X_FreeBuckets(device);
    hw->mem_left = free_amount;
    if (rest) {
        rest->prev = &hw->screen_bucket;
        rest->next = nullptr;
        rest->base = hw->free_start;
        rest->size = static_cast<Uint32>(free_amount);
        rest->used = 0;
        rest->dirty = 0;
        rest->owner = nullptr;
    }
    // The screen bucket lives inside the record and is never freed. It runs from the screen's
    // pixels up to free_start, so for a single page it covers one frame starting at vmem.
    GP2X_VideoBucket &screen = hw->screen_bucket;
    screen.prev = nullptr;
    screen.next = rest;
    screen.base = static_cast<Uint8 *>(current->pixels);
    screen.size = static_cast<Uint32>(hw->free_start - screen.base);
    screen.used = 1;
    screen.dirty = 0;
    screen.owner = nullptr;
    // This lets the lock and flip code see the screen's dirty flag.
    current->hwdata = &screen;

    GP2X_WriteIO(hw, IO_SCALE_H, static_cast<Uint16>(hw->hscale));
    GP2X_WriteIO(hw, IO_SCALE_V_LOW, static_cast<Uint16>(hw->vscale & 0xFFFF));
    GP2X_WriteIO(hw, IO_SCALE_V_HIGH, static_cast<Uint16>(hw->vscale >> 16));
    GP2X_WriteIO(hw, IO_LINE_STRIDE, static_cast<Uint16>(hw->line_stride));
    GP2X_WriteIO(hw, IO_RGB_CONTROL, depth == 8 ? RGB_CONTROL_8BPP : RGB_CONTROL_16BPP);
    GP2X_WriteIO(hw, IO_RGB_CONTROL_2, 0);
    GP2X_WriteIO(hw, IO_RGB_CONTROL_3, 0xFF);
    GP2X_WriteIO(hw, IO_RGB_CONTROL_4, 0xFF);
    // Page 0 is the one shown first. On an interlaced display the second start address is one line
    // later.
    Uint32 start = GP2X_PhysicalAddress(hw, hw->page[0]);
    GP2X_WriteIO(hw, IO_START_A_LOW, static_cast<Uint16>(start & 0xFFFF));
    GP2X_WriteIO(hw, IO_START_A_HIGH, static_cast<Uint16>(start >> 16));
    if (hw->interlaced) {
        Uint32 second = start + static_cast<Uint32>(pitch);
        GP2X_WriteIO(hw, IO_START_B_LOW, static_cast<Uint16>(second & 0xFFFF));
        GP2X_WriteIO(hw, IO_START_B_HIGH, static_cast<Uint16>(second >> 16));
    }
    return current;
}

// The display controller shows video memory directly: nothing to copy.
void GP2X_UpdateRects(SDL_VideoDevice *device, int numrects, SDL_Rect *rects)
{
    (void)device;
    (void)numrects;
    (void)rects;
}

// Two passes are needed because a move may call GP2X_SyncBlitter, which walks the whole list, so
// no bucket can be freed until every owner has left. The screen bucket itself is kept.
void GP2X_FreeBuckets(SDL_VideoDevice *device)
{
    SDL_PrivateVideoData *hw = device->hidden;
    // A surface still in a bucket keeps its picture in system memory, and no
    // longer refers to the record or to the video memory.
    for (GP2X_VideoBucket *b = hw->screen_bucket.next; b; b = b->next) {
        if (b->used && b->owner)
            GP2X_MoveToSystemMemory(device, b);
    }
    GP2X_VideoBucket *bucket = hw->screen_bucket.next;
    while (bucket) {
        GP2X_VideoBucket *next = bucket->next;
        SDL_free(bucket);
        bucket = next;
    }
    // Afterwards only the screen bucket remains.
    hw->screen_bucket.next = nullptr;
}

void GP2X_VideoQuit(SDL_VideoDevice *device)
{
    SDL_PrivateVideoData *hw = device->hidden;
    // This can run from init_failed at any stage, so each resource is checked before it is
    // released.
    if (hw->lock) {
        SDL_DestroyMutex(hw->lock);
        hw->lock = nullptr;
    }
    // The loop covers every entry, the null terminator included.
    for (SDL_Rect *&rect : hw->mode_list) {
        SDL_free(rect);
        rect = nullptr;
    }
    // The blitter is still mapped at this point, since only GP2X_DeleteDevice unmaps it, so moving
    // a dirty surface can still wait on the blitter.
    GP2X_FreeBuckets(device);
}

void GP2X_DeleteDevice(SDL_VideoDevice *device)
{
    SDL_PrivateVideoData *hw = device->hidden;
    // The blitter is mapped last, right before the registers are saved: a
    // record with it mapped has saved registers to put back.
    bool saved = hw->blitter != nullptr;

    if (hw->blitter) {
        console_munmap(const_cast<Uint32 *>(hw->blitter), BLITTER_SIZE);
        hw->blitter = nullptr;
    }
    if (hw->io) {
        // The enable bits are cleared only if they were off before initialisation. After that, the
        // saved registers are written back.
        if (saved) {
            if (!hw->saved_clock_enable)
                GP2X_WriteIO(hw, IO_CLOCK_ENABLE,
                             GP2X_ReadIO(hw, IO_CLOCK_ENABLE) & ~CLOCK_ENABLE_DISPLAY);
            if (!hw->saved_display_enable)
                GP2X_WriteIO(hw, IO_DISPLAY_ENABLE,
                             GP2X_ReadIO(hw, IO_DISPLAY_ENABLE) & ~DISPLAY_ENABLE_BIT);
            for (int i = 0; i < GP2X_SAVED_REGISTER_COUNT; i++)
                GP2X_WriteIO(hw, SAVED_REGISTERS[i], hw->saved_registers[i]);
        }
        console_munmap(const_cast<Uint16 *>(hw->io), IO_SIZE);
        hw->io = nullptr;
    }
    if (hw->vmem) {
        console_munmap(hw->vmem, VIDEO_MEMORY_SIZE);
        hw->vmem = nullptr;
    }
    // memfd is closed only after every mapping made through it has been removed.
    if (hw->memfd >= 0) {
        close(hw->memfd);
        hw->memfd = -1;
    }
    // The private record is freed before the device that points to it.
    SDL_free(hw);
    SDL_free(device);
}

// The console's buttons reach SDL through the joystick driver: no keyboard.
void GP2X_InitOSKeymap(SDL_VideoDevice *device)
{
    (void)device;
}

// Input is read in the joystick driver's update, so there is nothing to pump here.
void GP2X_PumpEvents(SDL_VideoDevice *device)
{
    (void)device;
}

} // extern "C"
