// display.cpp - the MMSP2 display controller as seen from the model (a stub
// for now).
//
// Modelled so far: the physical display setting and a vertical-sync status
// that always reads 0. Frames, the palette, rendering and PNG snapshots are
// still to come.
#include "mmsp2_model.h"
#include "model.h"

namespace model {
namespace {

int refresh_hz = 60;
unsigned long frames;

} // namespace

void display_reset()
{
    refresh_hz = 60;
    frames = 0;
}

bool display_vsync_level()
{
    return false;
}

void display_register_written(uint32_t offset, uint16_t value)
{
    (void)offset;
    (void)value;
}

void display_configure(int width, int height, bool interlaced, int hz)
{
    (void)width;
    (void)height;
    (void)interlaced;
    refresh_hz = hz;
}

} // namespace model

extern "C" int mmsp2_display_save_png(const char *path)
{
    (void)path;
    return -1;
}

extern "C" unsigned long mmsp2_display_frames(void)
{
    model::ModelLock lock;
    return model::frames;
}
