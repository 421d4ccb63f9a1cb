// dummy_drivers.cpp - the library's tests run on Debian's SDL with its dummy
// video and audio drivers, unless the environment names others.

#include <stdlib.h>

namespace {

struct DummyDrivers {
    DummyDrivers()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} dummy_drivers;

} // namespace
