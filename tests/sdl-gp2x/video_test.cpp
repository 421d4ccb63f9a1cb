// video_test.cpp - the GP2X video driver's device, initialisation, modes and
// release, through SDL's public API on the console model.
#include "driver_fixture.h"

#include <stdlib.h>
#include <string>

using VideoTest = DriverTest;

static std::string driver_name()
{
    char name[32];
    return SDL_VideoDriverName(name, sizeof name) ? name : "";
}

TEST_F(VideoTest, GP2XIsChosenWhenNoDriverIsNamed)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_EQ(driver_name(), "GP2X");
}

TEST_F(VideoTest, DummyIsChosenWhenNamed)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_EQ(driver_name(), "dummy");
}
