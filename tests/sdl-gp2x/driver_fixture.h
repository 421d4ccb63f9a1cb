// driver_fixture.h - a fresh console model and a fully shut-down SDL around
// every driver test, the driver's records as SDL holds them, the register
// writes the model saw, and failures of the driver's record allocations.
#pragma once

#include "gp2x_video.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include "SDL.h"
}

// The current video device and its private record (null while SDL's video is
// not started).
SDL_VideoDevice *gp2x_device();
SDL_PrivateVideoData *gp2x_hw();

// One 16-bit write to the I/O register block.
struct IoWrite {
    uint32_t offset;
    uint16_t value;
    bool operator==(const IoWrite &other) const
    {
        return offset == other.offset && value == other.value;
    }
};
void PrintTo(const IoWrite &write, std::ostream *os);
// The writes to the I/O block since the model's trace was last cleared, in order.
std::vector<IoWrite> gp2x_io_writes();

// Makes the driver's next `count` record allocations (GP2X_AllocRecord) fail,
// after `skip` that succeed.
void gp2x_fail_records(int count, int skip = 0);
// Makes the next `count` SDL_CreateMutex calls fail.
void gp2x_fail_mutexes(int count);

class DriverTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A driver test with a screen and surfaces of its own: at its end the
// blitter's hold is released, the surfaces are freed before SDL's video, and
// the model must have seen no violation.
class SurfaceTest : public DriverTest {
protected:
    void TearDown() override;

    SDL_Surface *screen = nullptr;
    std::vector<SDL_Surface *> surfaces;
};
