// deadline.h - a bound of its own for a test's call that waits, so that a
// fault which makes the call wait for ever fails the test at once instead
// of holding the run until CTest's limit.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// Runs `fn` on the calling thread. A call that has not returned after
// `limit` cannot be abandoned, so the process then names the test on
// standard error and ends with status 1.
inline void within(std::chrono::milliseconds limit, const std::function<void()> &fn)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (returned.wait_for(lock, limit, [&] { return done; }))
            return;
        std::fprintf(stderr, "%s.%s: a call did not return within %lld ms\n", test ? test->test_suite_name() : "",
                     test ? test->name() : "", static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    });
    fn();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    watchdog.join();
}
