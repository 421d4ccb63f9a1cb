// driver_fixture.cpp - the driver tests' fixture and allocation faults.
//
// GP2X_AllocRecord and SDL_CreateMutex are exported by the system's SDL and
// reached through the dynamic linker, so the definitions here take their
// place for the whole process and pass every call on to the library's own
// unless a failure is armed.
#include "driver_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <iomanip>
#include <ostream>

static int records_to_skip;
static int records_to_fail;
static int mutexes_to_fail;

// The library's own definition of `name`, behind the one in this program.
template <typename F>
static F library_function(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f)
        abort();
    return reinterpret_cast<F>(f);
}

extern "C" void *GP2X_AllocRecord(size_t size)
{
    static auto real = library_function<void *(*)(size_t)>("GP2X_AllocRecord");
    if (records_to_skip > 0) {
        records_to_skip--;
    } else if (records_to_fail > 0) {
        records_to_fail--;
        return nullptr;
    }
    return real(size);
}

extern "C" SDL_mutex *SDL_CreateMutex(void)
{
    static auto real = library_function<SDL_mutex *(*)(void)>("SDL_CreateMutex");
    if (mutexes_to_fail > 0) {
        mutexes_to_fail--;
        return nullptr;
    }
    return real();
}

void gp2x_fail_records(int count, int skip)
{
    records_to_fail = count;
    records_to_skip = skip;
}

void gp2x_fail_mutexes(int count)
{
    mutexes_to_fail = count;
}

void PrintTo(const IoWrite &write, std::ostream *os)
{
    *os << std::hex << "{0x" << write.offset << " = 0x" << write.value << "}";
}

std::vector<IoWrite> gp2x_io_writes()
{
    std::vector<IoWrite> writes;
    mmsp2_access access;
    for (size_t i = 0; mmsp2_trace_entry(i, &access) == 0; i++) {
        if (access.window == mmsp2::IO_BASE && access.write)
            writes.push_back({access.offset, static_cast<uint16_t>(access.value)});
    }
    return writes;
}

SDL_VideoDevice *gp2x_device()
{
    return current_video;
}

SDL_PrivateVideoData *gp2x_hw()
{
    return current_video ? current_video->hidden : nullptr;
}

void DriverTest::SetUp()
{
    unsetenv("SDL_VIDEODRIVER");
    mmsp2_reset();
    gp2x_fail_records(0);
    gp2x_fail_mutexes(0);
}

void DriverTest::TearDown()
{
    SDL_Quit();
    gp2x_fail_records(0);
    gp2x_fail_mutexes(0);
}

void SurfaceTest::TearDown()
{
    mmsp2_blitter_hold(0);
    for (SDL_Surface *s : surfaces)
        SDL_FreeSurface(s);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    DriverTest::TearDown();
}
