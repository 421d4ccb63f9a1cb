// eventually.h - waits for something that happens on its own time (the
// model's threads, the blitter finishing).
#pragma once

#include <chrono>
#include <thread>

// Polls `done` until it gives true; false if it still gives false after
// `limit`. The bound only ends a test whose fault would keep it false for
// ever; a loaded host passes as a fast one does.
template <typename F> bool eventually(F done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
