// machine.cpp - the console model's process-wide state: the four physical
// windows, the model's mutex, fault injection, the register trace, the
// violation count and the power-on reset.
//
// Each window is a memfd sized to the window (rounded up to a page), so every
// mapping of it, from either subsystem, and the model's own view share bytes.
// The model starts at its first use in a process; the script starts then too.
// Its state that has a destructor is made with `new` and never destroyed: a
// thread may still be inside the model while the process exits (main returns
// or calls exit while another thread draws), and a process forked from one
// with threads must be able to exit; the memory goes with the process.
#include "mmsp2_model.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <pthread.h>  // pthread_atfork
#include <stdio.h>    // snprintf
#include <stdlib.h>   // strtoul
#include <string.h>   // memset, memcpy
#include <sys/mman.h> // memfd_create, mmap
#include <time.h>     // nanosleep
#include <unistd.h>   // ftruncate, sysconf, close

#include <array>
#include <map>
#include <mutex>
#include <new>    // placement new
#include <string>
#include <vector>

namespace model {
namespace {

// The model's mutex, in static storage and never destroyed. A process that
// forks waits until no other thread is inside the model, and its child, whose
// copy is held for the forking thread (an identity the child's thread does not
// have), makes a fresh one in the same place.
alignas(std::recursive_mutex) unsigned char mutex_storage[sizeof(std::recursive_mutex)];

std::recursive_mutex &model_mutex()
{
    static std::recursive_mutex *mutex = new (mutex_storage) std::recursive_mutex;
    return *mutex;
}

// Guarded by the mutex: how deep the holding thread's ModelLocks nest, and a
// pause it asked for, which it takes once its outermost ModelLock has let the
// mutex go, so that no thread sleeps holding it.
int lock_depth;
long pause_ns;

bool started;
std::array<Window, 4> windows = {{
    {mmsp2::COPROCESSOR_BASE, mmsp2::COPROCESSOR_SIZE, -1, nullptr},
    {mmsp2::VIDEO_MEMORY_BASE, mmsp2::VIDEO_MEMORY_SIZE, -1, nullptr},
    {mmsp2::IO_BASE, mmsp2::IO_SIZE, -1, nullptr},
    {mmsp2::BLITTER_BASE, mmsp2::BLITTER_SIZE, -1, nullptr},
}};
std::map<std::string, int> &armed_faults = *new std::map<std::string, int>;
std::vector<mmsp2_access> &trace = *new std::vector<mmsp2_access>;
unsigned long trace_overflow;
unsigned long violations;
std::string &violation_reason = *new std::string;

size_t page_rounded(size_t size)
{
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// A window the model cannot create leaves nothing sensible to run on.
void create_window(Window &w)
{
    size_t length = page_rounded(w.size);
    w.memfd = memfd_create("mmsp2-window", MFD_CLOEXEC);
    if (w.memfd < 0 || ftruncate(w.memfd, off_t(length)) != 0) {
        perror("mmsp2 model: window");
        abort();
    }
    void *view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, w.memfd, 0);
    if (view == MAP_FAILED) {
        perror("mmsp2 model: window");
        abort();
    }
    w.view = static_cast<uint8_t *>(view);
}

void fork_prepare()
{
    model_mutex().lock();
}

void fork_parent()
{
    model_mutex().unlock();
}

// The blitter's registers go with the process that runs its operations: the
// child's view of them becomes a copy of its own, so that neither process's
// operations show in the other's registers.
void own_blitter_registers()
{
    Window &w = windows[3];
    Window copy = w;
    create_window(copy);
    memcpy(copy.view, w.view, w.size);
    munmap(w.view, page_rounded(w.size));
    close(w.memfd);
    w = copy;
}

void fork_child()
{
    new (mutex_storage) std::recursive_mutex;
    if (started) {
        own_blitter_registers();
        blitter_forked();
    }
}

// "mmap:0xc0000000" and "mmap:0xC0000000" name the same fault.
std::string fault_key(const char *what)
{
    std::string key = what ? what : "";
    if (key.compare(0, 5, "mmap:") != 0)
        return key;
    char text[32];
    snprintf(text, sizeof text, "mmap:0x%08lX", strtoul(key.c_str() + 5, nullptr, 0));
    return text;
}

void reset_locked()
{
    for (Window &w : windows)
        memset(w.view, 0, w.size);
    armed_faults.clear();
    trace.clear();
    trace_overflow = 0;
    violations = 0;
    violation_reason.clear();
    io_reset();
    blitter_reset();
    display_reset();
}

// The memory windows that tests may read and write directly.
uint8_t *memory_span(uint32_t physical, size_t length)
{
    for (uint32_t base : {mmsp2::COPROCESSOR_BASE, mmsp2::VIDEO_MEMORY_BASE}) {
        const Window *w = window_of(base);
        if (physical >= w->base && length <= w->size && physical - w->base <= w->size - length)
            return w->view + (physical - w->base);
    }
    return nullptr;
}

} // namespace

ModelLock::ModelLock()
{
    model_mutex().lock();
    ++lock_depth;
    if (!started) // read under the mutex, which model_start takes again
        model_start();
}

ModelLock::~ModelLock()
{
    long pause = 0;
    if (--lock_depth == 0) {
        pause = pause_ns;
        pause_ns = 0;
    }
    model_mutex().unlock();
    if (pause > 0) {
        timespec t = {0, pause};
        nanosleep(&t, nullptr);
    }
}

void pause_after_unlock(long ns)
{
    pause_ns = ns;
}

void model_start()
{
    std::lock_guard<std::recursive_mutex> lock(model_mutex());
    if (started)
        return; // also stops the script's own calls into the model recursing
    started = true;
    pthread_atfork(fork_prepare, fork_parent, fork_child);
    for (Window &w : windows)
        create_window(w);
    reset_locked();
    script_start();
}

uint8_t *video_memory()
{
    return window_of(mmsp2::VIDEO_MEMORY_BASE)->view;
}

uint8_t *coprocessor_memory()
{
    return window_of(mmsp2::COPROCESSOR_BASE)->view;
}

const Window *window_at(uint32_t physical)
{
    for (const Window &w : windows)
        if (physical >= w.base && physical - w.base < w.size)
            return &w;
    return nullptr;
}

// Every register access looks a window up, so without a search.
const Window *window_of(uint32_t base)
{
    switch (base) { // in the order of `windows`
    case mmsp2::COPROCESSOR_BASE:
        return &windows[0];
    case mmsp2::VIDEO_MEMORY_BASE:
        return &windows[1];
    case mmsp2::IO_BASE:
        return &windows[2];
    case mmsp2::BLITTER_BASE:
        return &windows[3];
    default:
        return nullptr;
    }
}

void count_violation(const char *what)
{
    ++violations;
    violation_reason = what ? what : "";
}

const char *last_violation()
{
    return violation_reason.c_str();
}

bool fault_take(const char *what)
{
    auto it = armed_faults.find(fault_key(what));
    if (it == armed_faults.end())
        return false;
    if (--it->second == 0)
        armed_faults.erase(it);
    return true;
}

void trace_record(uint32_t window, uint32_t offset, uint32_t value, int width, bool write)
{
    if (trace.size() >= MMSP2_TRACE_LIMIT) {
        ++trace_overflow;
        return;
    }
    trace.push_back({window, offset, value, uint8_t(width), uint8_t(write ? 1 : 0)});
}

} // namespace model

using model::ModelLock;

extern "C" void mmsp2_reset(void)
{
    ModelLock lock;
    model::reset_locked();
}

extern "C" void mmsp2_fail_next(const char *what)
{
    ModelLock lock;
    ++model::armed_faults[model::fault_key(what)];
}

extern "C" unsigned long mmsp2_violations(void)
{
    ModelLock lock;
    return model::violations;
}

extern "C" const char *mmsp2_last_violation(void)
{
    ModelLock lock;
    return model::last_violation();
}

extern "C" size_t mmsp2_trace_length(void)
{
    ModelLock lock;
    return model::trace.size();
}

extern "C" int mmsp2_trace_entry(size_t index, mmsp2_access *entry)
{
    ModelLock lock;
    if (index >= model::trace.size() || !entry)
        return -1;
    *entry = model::trace[index];
    return 0;
}

extern "C" unsigned long mmsp2_trace_dropped(void)
{
    ModelLock lock;
    return model::trace_overflow;
}

extern "C" void mmsp2_trace_clear(void)
{
    ModelLock lock;
    model::trace.clear();
    model::trace_overflow = 0;
}

extern "C" int mmsp2_memory_read(uint32_t physical, void *buffer, size_t length)
{
    ModelLock lock;
    const uint8_t *from = model::memory_span(physical, length);
    if (!from)
        return -1;
    memcpy(buffer, from, length);
    return 0;
}

extern "C" int mmsp2_memory_write(uint32_t physical, const void *buffer, size_t length)
{
    ModelLock lock;
    uint8_t *to = model::memory_span(physical, length);
    if (!to)
        return -1;
    memcpy(to, buffer, length);
    return 0;
}
