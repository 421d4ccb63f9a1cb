// sdl_fixture.h - a fresh, fully shut-down SDL around every test of the library.
#pragma once

#include "fault.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

class SdlTest : public testing::Test {
protected:
    void SetUp() override
    {
        fault::clear();
    }

    void TearDown() override
    {
        if (Mix_QuerySpec(nullptr, nullptr, nullptr))
            Mix_CloseAudio();
        if (TTF_WasInit())
            TTF_Quit();
        SDL_Quit();
        fault::clear();
    }
};
