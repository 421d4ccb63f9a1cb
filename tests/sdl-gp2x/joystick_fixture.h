// joystick_fixture.h - a fresh console model and a shut-down SDL around every
// joystick test, with SDL's dummy video driver, so that only the joystick
// driver is under test.
#pragma once

#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <stdlib.h>

class JoystickModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        mmsp2_reset();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }

    void TearDown() override
    {
        SDL_Quit();
    }
};
