// driver_fixture.h - a fresh console model and a fully shut-down SDL around
// every driver test, the driver's records as SDL holds them, and failures of
// the driver's record allocations.
#pragma once

#include "gp2x_video.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

extern "C" {
#include "SDL.h"
}

// The current video device and its private record (null while SDL's video is
// not started).
SDL_VideoDevice *gp2x_device();
SDL_PrivateVideoData *gp2x_hw();

// Makes the driver's next `count` record allocations (GP2X_AllocRecord) fail,
// after `skip` that succeed.
void gp2x_fail_records(int count, int skip = 0);
// Record allocations made since the last gp2x_fail_records or reset.
int gp2x_record_calls();
// Makes the next `count` SDL_CreateMutex calls fail.
void gp2x_fail_mutexes(int count);

class DriverTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
