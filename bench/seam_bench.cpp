// seam_bench.cpp - one register access through the seam (console_io.h) to the
// console model, against the plain volatile access that the console build
// makes: a 16-bit I/O register write and read, and a 32-bit blitter register
// write and status read with the blitter idle; with the register trace still
// recording, and once it is full. And one thread's call into the model
// (mmsp2_violations) alone, and while another thread polls the sync bit as
// the flip does: each call's time, with its median, 99th centile and worst.
#include "bench_ratios.h"
#include "console_io.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mmsp2;

constexpr int MODEL_CALLS = 1000; // a second of them

volatile uint16_t *io;
volatile uint32_t *blitter;

bool map_windows()
{
    int fd = console_open("/dev/mem", O_RDWR);
    if (fd < 0)
        return false;
    void *i = console_mmap(nullptr, IO_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, IO_BASE);
    void *b = console_mmap(nullptr, BLITTER_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, BLITTER_BASE);
    if (i == MAP_FAILED || b == MAP_FAILED)
        return false;
    io = static_cast<volatile uint16_t *>(i);
    blitter = static_cast<volatile uint32_t *>(b);
    return true;
}

// Accesses that the trace records (`recording`: emptied as it fills), or
// that only count as dropped once it is full.
void trace_state(bool recording)
{
    mmsp2_trace_clear();
    if (!recording)
        for (size_t i = 0; i <= MMSP2_TRACE_LIMIT; ++i)
            console_read16(io + IO_PORT_H_OUTPUT / 2);
}

// One access each (the argument is the value a write writes);
// tools/bench --callgrind counts the instructions of the measured_* functions.
[[gnu::noinline]] void measured_write16(uint32_t value)
{
    console_write16(io + IO_PORT_H_OUTPUT / 2, uint16_t(value));
}
[[gnu::noinline]] void measured_read16(uint32_t)
{
    benchmark::DoNotOptimize(console_read16(io + IO_PORT_H_OUTPUT / 2));
}
[[gnu::noinline]] void measured_write32(uint32_t value)
{
    console_write32(blitter + BLIT_COLOUR_A / 4, value);
}
[[gnu::noinline]] void measured_status32(uint32_t)
{
    benchmark::DoNotOptimize(console_read32(blitter + BLIT_STATUS / 4));
}

void seam(benchmark::State &state, void (*access)(uint32_t), bool recording)
{
    trace_state(recording);
    uint32_t value = 0;
    for (auto _ : state) {
        access(value++);
        if (recording && state.iterations() % 65536 == 0)
            mmsp2_trace_clear();
    }
}

// The console build's access: a volatile load or store.
template <typename T, bool WRITE> void plain(benchmark::State &state)
{
    static volatile T reg;
    T value = 0;
    for (auto _ : state) {
        if (WRITE)
            reg = value++;
        else
            benchmark::DoNotOptimize(reg);
    }
}

[[gnu::noinline]] void measured_model_call()
{
    benchmark::DoNotOptimize(mmsp2_violations());
}

// A call a millisecond, each timed on its own, as a program's other thread
// might make them; the other thread, when `polling`, reads 0x1182 without
// pause, as a flip waiting for the sync bit does.
void model_call(benchmark::State &state, bool polling)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    std::thread poller;
    if (polling)
        poller = std::thread([&] {
            while (!stop)
                console_read16(io + IO_DISPLAY_STATUS / 2);
        });
    std::vector<double> times;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        measured_model_call();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    if (poller.joinable())
        poller.join();
    std::sort(times.begin(), times.end());
    auto at = [&](double share) { return times[std::min(times.size() - 1, size_t(share * double(times.size())))]; };
    state.counters["p50_us"] = at(0.5) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!map_windows()) {
        fprintf(stderr, "seam_bench: the model's windows cannot be mapped\n");
        return 1;
    }
    struct Access {
        const char *name;
        void (*seam)(uint32_t);
        void (*plain)(benchmark::State &);
    };
    const Access accesses[] = {
        {"io_write16", measured_write16, plain<uint16_t, true>},
        {"io_read16", measured_read16, plain<uint16_t, false>},
        {"blitter_write32", measured_write32, plain<uint32_t, true>},
        {"blitter_status_read32", measured_status32, plain<uint32_t, false>},
    };
    for (bool polling : {false, true})
        benchmark::RegisterBenchmark(polling ? "model_call/while_sync_polled" : "model_call/alone", model_call,
                                     polling)
            ->UseManualTime()
            ->Iterations(MODEL_CALLS);
    std::vector<bench::Ratio> ratios;
    for (const Access &a : accesses) {
        std::string plain_name = std::string(a.name) + "/plain";
        benchmark::RegisterBenchmark(plain_name.c_str(), a.plain);
        for (bool recording : {true, false}) {
            std::string name = std::string(a.name) + (recording ? "/seam/trace_recording" : "/seam/trace_full");
            benchmark::RegisterBenchmark(name.c_str(), seam, a.seam, recording);
            ratios.push_back({name, plain_name, name});
        }
    }
    return bench::run_with_ratios(argc, argv,
                                  "Plain volatile access time over seam access time (1.0: as cheap as the console "
                                  "build's access; less is dearer).",
                                  ratios);
}
