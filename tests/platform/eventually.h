// eventually.h - waits for something that the model does on its own time.
#pragma once

#include <chrono>
#include <thread>

// Polls `done` until it gives true; false if it still gives false after ten
// seconds. The bound only ends a test whose fault would keep it false for
// ever; a loaded host passes as a fast one does.
template <typename F> bool eventually(F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
