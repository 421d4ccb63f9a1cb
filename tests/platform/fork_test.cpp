// fork_test.cpp - the model in a child forked while another thread of the
// parent is inside it: the child's own calls into the model must not wait for
// a thread that the child does not have.
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

TEST(ForkTest, AChildForkedWhileAThreadIsInsideTheModelCanUseIt)
{
    mmsp2_reset();
    // The thread is inside the model almost all the time, so without care
    // most forks copy the model's mutex while it holds it.
    std::atomic<bool> stop{false};
    std::atomic<unsigned long> peeks{0};
    std::thread busy([&] {
        while (!stop) {
            mmsp2_io_peek(mmsp2::IO_CLOCK_ENABLE);
            ++peeks;
        }
    });
    while (peeks < 1000)
        std::this_thread::yield();

    int hung = 0, failed = 0;
    for (int i = 0; i < 50 && hung == 0; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(10); // a child that waits for the parent's thread dies of it
            _exit(mmsp2_io_peek(mmsp2::IO_CLOCK_ENABLE) == mmsp2::CLOCK_ENABLE_DEFAULT ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            ++hung;
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    }
    stop = true;
    busy.join();
    EXPECT_EQ(hung, 0) << "children that hung in the model";
    EXPECT_EQ(failed, 0) << "children that read a wrong value";
}

} // namespace
