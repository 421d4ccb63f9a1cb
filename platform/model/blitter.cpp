// blitter.cpp - the MMSP2 2D blitter: its registers, its operations on video
// memory, its busy time, the hold for tests and the misuses it counts.
//
// Modelled: the registers of mmsp2_blitter_regs.h, stored in the blitter
// window. Writing 1 to the status register starts the programmed operation
// with the registers as they stand; status bit 0 reads 1 until it completes,
// and its pixels reach video memory only at completion, so a CPU that reads
// without waiting sees the old ones. Completion comes at the BUSY_READS-th
// status read after the start, or once BUSY_BASE_NS plus BUSY_NS_PER_PIXEL
// per pixel have passed, whichever is first: a driver that polls is done after
// a few reads, and one that polls nothing finds the blitter idle after about
// the time a real one takes. Completion by time needs no access: a thread of
// the model's sleeps until the operation is due and, if nobody has completed
// it by then, completes it under the model's mutex, so the display, a
// snapshot and the program's own loads from video memory see it (the display
// and a blitter access also complete a due operation themselves, so neither
// waits for the thread to wake). While the program waits for its operations
// itself, the thread looks at most once a millisecond, and a start wakes it
// only when it would otherwise come more than that late, so those operations
// cost no system call; an operation after a quiet spell is completed on time.
// The thread starts at the first operation in a process, and its state is
// never destroyed, so it may sleep on while the process exits. An operation
// belongs to the process that started it: a forked child gets registers of
// its own, as they stood at the fork but idle, and the parent's operation
// reaches the video memory they share when the parent completes it; the
// child carries out only what it starts.
// While mmsp2_blitter_hold is on, a started operation stays busy; once the
// hold is released, the count and the time start again from the release.
//
// Operations (blit control bits 0-7): 0xF0 fills with the first colour (a
// solid pattern, whatever the pattern control says), 0xCC copies the source,
// 0xAA keeps the destination. Any other raster operation is a violation and
// changes nothing. Pixels are 8 or 16 bits at the destination (destination
// control bit 5) and 1, 8 or 16 bits at the source (source control bit 6,
// else bit 5). The first pixel is the address (low two bits ignored) plus the
// byte position in bits 3-4 (at 16 bits only the halfword counts); for a 1-bit
// source bits 0-4 give the first pixel's index in its 32-bit word: byte
// index >> 3, bit 7 - (index & 7), so each byte holds eight pixels with the
// leftmost in its top bit. A set 1-bit pixel takes the first colour (0x24),
// a clear one the second (0x28). An 8-bit source copied to a 16-bit
// destination is widened, a 16-bit one to 8 bits keeps its low byte.
//
// Order: line i lies at the first line plus i times the signed stride, and
// lines are processed from i = 0; within a line pixels run away from the
// first pixel, rightwards with control bit 8 and leftwards without. Bit 9 is
// the line order that the strides' sign already gives, and is not used on its
// own. The result is that of carrying the operation out pixel by pixel in that
// order, reading each source pixel just before its destination pixel is
// written, so an overlapping copy within one surface comes out as the
// programmed direction gives it: right only when it runs away from the
// overlap. The model works line by line on pointers into its view of video
// memory: a fill as a run of the colour, an unkeyed copy of one depth as a
// memmove and a keyed one sixteen bytes at a time (a line that runs into its
// own overlap goes pixel by pixel, and smears), every other copy as a loop
// over its pixels.
//
// Colour key (control bit 11): a source pixel equal to the key in bits 16-31
// (its low byte for an 8-bit source, the expanded colour for a 1-bit one)
// leaves its destination pixel alone.
//
// Violations: any register write, or a start, while busy (the write is
// dropped); an operation that would touch a byte outside video memory (it
// changes nothing); an unknown raster operation; an unaligned or
// out-of-window register offset. Not modelled: patterns other than solid,
// raster operations that mix source and destination, the enable bit 10 (an
// operation without it runs the same), interrupts.
//
// With MMSP2_REPORT_VIOLATIONS set in the environment, the model prints the
// number of violations and the last reason on standard error at exit.
#include "mmsp2_model.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <linux/futex.h> // FUTEX_WAIT_BITSET_PRIVATE, FUTEX_WAKE_PRIVATE
#include <pthread.h>     // pthread_create, pthread_sigmask
#include <signal.h>      // sigfillset
#include <stdio.h>       // fprintf
#include <stdlib.h>      // atexit, getenv
#include <string.h>      // memcpy, memmove, memset
#include <sys/syscall.h> // SYS_futex
#include <time.h>        // timespec
#include <unistd.h>      // syscall

#include <algorithm>
#include <atomic>
#include <chrono>
#include <type_traits>

namespace model {
namespace {

using namespace mmsp2;
using Clock = std::chrono::steady_clock;

constexpr int BUSY_READS = 4;               // status reads that see an operation busy
constexpr long BUSY_BASE_NS = 50000;        // time an operation takes at least
constexpr long BUSY_NS_PER_PIXEL = 10;      // and per pixel on top
constexpr uint32_t REGISTER_COUNT = BLITTER_SIZE / 4;

// One side of an operation: where its pixels lie, in bits, so that 1-bit
// sources need no case of their own.
struct Plane {
    int64_t first_bit; // bit address of the first pixel (physical byte address * 8)
    int64_t step_bits; // from one pixel of a line to the next, signed
    int64_t line_bits; // from one line to the next, signed
    int bits;          // 1, 8 or 16
};

// A started operation: the registers it was started with.
struct Operation {
    uint32_t regs[REGISTER_COUNT];
    bool effective; // false when it was refused at its start
};

bool busy;
bool hold;
int reads_left;
Clock::time_point due;
Operation running;

// The view starts a mapping, so it is page-aligned.
uint32_t *registers()
{
    return reinterpret_cast<uint32_t *>(window_of(BLITTER_BASE)->view);
}

uint32_t field(const Operation &op, uint32_t offset)
{
    return op.regs[offset / 4];
}

uint32_t pixels_of(const Operation &op)
{
    uint32_t size = field(op, BLIT_SIZE);
    return (size & SIZE_PIXELS_MASK) * (size >> SIZE_LINES_SHIFT);
}

// The count and the clock of the running operation start now.
void arm()
{
    reads_left = BUSY_READS;
    due = Clock::now() + std::chrono::nanoseconds(BUSY_BASE_NS + BUSY_NS_PER_PIXEL * long(pixels_of(running)));
}

Plane destination_plane(const Operation &op)
{
    uint32_t control = field(op, BLIT_DST_CONTROL);
    int bits = (control & DST_16BPP) ? 16 : 8;
    uint32_t position = (control & BYTE_POSITION_MASK) >> BYTE_POSITION_SHIFT;
    if (bits == 16)
        position &= ~1u;
    int64_t first = int64_t(field(op, BLIT_DST_ADDRESS) & ~3u) + position;
    int64_t step = (field(op, BLIT_CONTROL) & CONTROL_LEFT_TO_RIGHT) ? bits : -bits;
    return {first * 8, step, int64_t(int32_t(field(op, BLIT_DST_STRIDE))) * 8, bits};
}

Plane source_plane(const Operation &op)
{
    uint32_t format = field(op, BLIT_SRC_CONTROL) & SRC_FORMAT_MASK;
    int64_t word_bits = int64_t(field(op, BLIT_SRC_ADDRESS) & ~3u) * 8;
    int bits = 8;
    int64_t first = 0;
    if (format & SRC_FORMAT_1BPP) {
        bits = 1;
        first = word_bits + (format & SRC_BIT_INDEX_MASK);
    } else {
        bits = (format & SRC_FORMAT_16BPP) ? 16 : 8;
        uint32_t position = (format & BYTE_POSITION_MASK) >> BYTE_POSITION_SHIFT;
        if (bits == 16)
            position &= ~1u;
        first = word_bits + position * 8;
    }
    int64_t step = (field(op, BLIT_CONTROL) & CONTROL_LEFT_TO_RIGHT) ? bits : -bits;
    return {first, step, int64_t(int32_t(field(op, BLIT_SRC_STRIDE))) * 8, bits};
}

// True when every pixel of a w x h rectangle of the plane lies in video memory.
bool inside_video_memory(const Plane &p, uint32_t w, uint32_t h)
{
    int64_t across = int64_t(w - 1) * p.step_bits;
    int64_t down = int64_t(h - 1) * p.line_bits;
    int64_t low = p.first_bit + std::min<int64_t>(0, across) + std::min<int64_t>(0, down);
    int64_t high = p.first_bit + std::max<int64_t>(0, across) + std::max<int64_t>(0, down) + p.bits - 1;
    return low >= int64_t(VIDEO_MEMORY_BASE) * 8 && high < int64_t(VIDEO_MEMORY_BASE + VIDEO_MEMORY_SIZE) * 8;
}

// Checks an operation as it starts; false (with a violation counted) for one
// that is to change nothing.
bool acceptable(const Operation &op)
{
    uint32_t size = field(op, BLIT_SIZE);
    uint32_t w = size & SIZE_PIXELS_MASK, h = size >> SIZE_LINES_SHIFT;
    uint32_t rop = field(op, BLIT_CONTROL) & ROP_MASK;
    if (rop != ROP_COPY && rop != ROP_PATTERN && rop != ROP_KEEP) {
        count_violation("blitter started with an unknown raster operation");
        return false;
    }
    if (w == 0 || h == 0)
        return true;
    bool inside = inside_video_memory(destination_plane(op), w, h) &&
                  (rop != ROP_COPY || inside_video_memory(source_plane(op), w, h));
    if (!inside) {
        count_violation("blitter operation outside video memory");
        return false;
    }
    return true;
}

// A cursor along one line of a plane in the model's view of video memory:
// the pixel it is on, read and written as the console's little-endian bus
// does, and the step to the next pixel in the operation's direction. Every
// pixel of an accepted operation lies in video memory.
template <int BITS> struct Cursor;

template <> struct Cursor<8> {
    uint8_t *at;
    ptrdiff_t step;
    uint32_t get() const { return *at; }
    void put(uint32_t value) { *at = uint8_t(value); }
    void next() { at += step; }
};

// A little-endian host (a PC, or the console's CPU) moves a pixel whole; the
// address may be odd, as a stride may be.
template <> struct Cursor<16> {
    uint8_t *at;
    ptrdiff_t step;
    uint32_t get() const
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        uint16_t value;
        memcpy(&value, at, 2);
        return value;
#else
        return uint32_t(at[0]) | uint32_t(at[1]) << 8;
#endif
    }
    void put(uint32_t value)
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        uint16_t pixel = uint16_t(value);
        memcpy(at, &pixel, 2);
#else
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
#endif
    }
    void next() { at += step; }
};

// A 1-bit source: eight pixels a byte, the leftmost in its top bit.
template <> struct Cursor<1> {
    const uint8_t *memory;
    int64_t bit; // from the first bit of video memory
    int64_t step;
    uint32_t get() const { return (memory[bit >> 3] >> (7 - (bit & 7))) & 1; }
    void next() { bit += step; }
};

// Bits from the first bit of video memory to the first pixel of line i.
int64_t line_bit(const Plane &p, uint32_t i)
{
    return p.first_bit - int64_t(VIDEO_MEMORY_BASE) * 8 + int64_t(i) * p.line_bits;
}

template <int BITS> Cursor<BITS> cursor(uint8_t *memory, const Plane &p, uint32_t i)
{
    if constexpr (BITS == 1)
        return {memory, line_bit(p, i), p.step_bits};
    else
        return {memory + line_bit(p, i) / 8, ptrdiff_t(p.step_bits / 8)};
}

// What a copy needs beyond its planes: the colour key and the two colours
// that a 1-bit source expands to.
struct CopyColours {
    uint32_t key;
    uint32_t colour_a, colour_b;
};

// Line i of a copy, pixel by pixel in its order, each source pixel read just
// before its destination pixel is written.
template <int SRC, int DST, bool KEYED>
void copy_line(uint8_t *memory, const Plane &src, const Plane &dst, uint32_t i, uint32_t w, const CopyColours &c)
{
    Cursor<SRC> s = cursor<SRC>(memory, src, i);
    Cursor<DST> d = cursor<DST>(memory, dst, i);
    const uint32_t key = c.key, colour_a = c.colour_a & 0xFFFF, colour_b = c.colour_b & 0xFFFF;
    for (uint32_t j = 0; j < w; ++j, s.next(), d.next()) {
        uint32_t value = s.get();
        if constexpr (SRC == 1)
            value = value ? colour_a : colour_b;
        if (!KEYED || value != key)
            d.put(value);
    }
}

template <int SRC, int DST, bool KEYED>
void copy_lines(const Plane &src, const Plane &dst, uint32_t w, uint32_t h, const CopyColours &c)
{
    uint8_t *memory = video_memory();
    for (uint32_t i = 0; i < h; ++i)
        copy_line<SRC, DST, KEYED>(memory, src, dst, i, w, c);
}

// keyed_run compares pixels as the host holds them.
constexpr bool LITTLE_ENDIAN_HOST = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// One line of a keyed copy of one depth that runs away from any overlap of
// its source and destination, from the lowest bytes of both: sixteen bytes at
// a time in the running direction, each block read whole before it is
// written. No pixel that a block writes is one that this or a later block
// reads, so it ends as the pixel loop does.
template <int BITS> void keyed_run(const uint8_t *s, uint8_t *d, uint32_t w, bool right, uint32_t key)
{
    using Pixel = std::conditional_t<BITS == 16, uint16_t, uint8_t>;
    typedef Pixel Block __attribute__((vector_size(16)));
    constexpr uint32_t LANES = sizeof(Block) / sizeof(Pixel);
    const Block keys = Block{} + Pixel(key);
    auto block = [&](uint32_t first) {
        Block from, to;
        memcpy(&from, s + first * sizeof(Pixel), sizeof from);
        memcpy(&to, d + first * sizeof(Pixel), sizeof to);
        Block keyed = from == keys; // all ones where the source pixel is the key
        to = (to & keyed) | (from & ~keyed);
        memcpy(d + first * sizeof(Pixel), &to, sizeof to);
    };
    auto pixel = [&](uint32_t j) {
        Pixel value;
        memcpy(&value, s + j * sizeof(Pixel), sizeof value);
        if (value != Pixel(key))
            memcpy(d + j * sizeof(Pixel), &value, sizeof value);
    };
    uint32_t j = 0;
    if (right) {
        for (; j + LANES <= w; j += LANES)
            block(j);
        for (; j < w; ++j)
            pixel(j);
    } else {
        for (j = w; j >= LANES; j -= LANES)
            block(j - LANES);
        while (j > 0)
            pixel(--j);
    }
}

// A copy of one depth, line by line: an unkeyed line is one memmove of its
// bytes and a keyed one a keyed_run, which is what the pixel loop gives
// unless the line runs into its own overlap (the destination ahead of the
// source in the running direction); such a line goes pixel by pixel, and
// smears as the pixel loop does.
template <int BITS, bool KEYED>
void same_depth_lines(const Plane &src, const Plane &dst, uint32_t w, uint32_t h, const CopyColours &c)
{
    uint8_t *memory = video_memory();
    size_t bytes = size_t(w) * (BITS / 8);
    bool right = dst.step_bits > 0;
    ptrdiff_t back = right ? 0 : ptrdiff_t(bytes) - BITS / 8; // first pixel to the line's lowest byte
    for (uint32_t i = 0; i < h; ++i) {
        uint8_t *s = memory + line_bit(src, i) / 8 - back;
        uint8_t *d = memory + line_bit(dst, i) / 8 - back;
        bool apart = d + bytes <= s || s + bytes <= d;
        bool into_overlap = !apart && (right ? d > s : d < s);
        if (into_overlap || (KEYED && !LITTLE_ENDIAN_HOST))
            copy_line<BITS, BITS, KEYED>(memory, src, dst, i, w, c);
        else if (KEYED)
            keyed_run<BITS>(s, d, w, right, c.key);
        else
            memmove(d, s, bytes);
    }
}

// A fill: each line a run of the colour's 8- or 16-bit value; later lines
// write over earlier ones where strides make them overlap.
void fill_lines(const Plane &dst, uint32_t w, uint32_t h, uint32_t colour)
{
    static uint8_t run[2 * SIZE_PIXELS_MASK]; // one line of 16-bit pixels
    uint8_t *memory = video_memory();
    size_t size = dst.bits / 8, bytes = size_t(w) * size;
    ptrdiff_t back = dst.step_bits > 0 ? 0 : ptrdiff_t(bytes - size);
    uint8_t low = uint8_t(colour), high = uint8_t(colour >> 8);
    bool bytewise = size == 1 || low == high;
    if (!bytewise)
        for (size_t j = 0; j < bytes; j += 2) {
            run[j] = low;
            run[j + 1] = high;
        }
    for (uint32_t i = 0; i < h; ++i) {
        uint8_t *d = memory + line_bit(dst, i) / 8 - back;
        if (bytewise)
            memset(d, low, bytes);
        else
            memcpy(d, run, bytes);
    }
}

using CopyLines = void (*)(const Plane &, const Plane &, uint32_t, uint32_t, const CopyColours &);

// The copy for a source depth (1, 8, 16), a destination depth and the key.
CopyLines copy_for(int src_bits, int dst_bits, bool keyed)
{
    static constexpr CopyLines TABLE[3][2][2] = {
        {{copy_lines<1, 8, false>, copy_lines<1, 8, true>}, {copy_lines<1, 16, false>, copy_lines<1, 16, true>}},
        {{same_depth_lines<8, false>, same_depth_lines<8, true>},
         {copy_lines<8, 16, false>, copy_lines<8, 16, true>}},
        {{copy_lines<16, 8, false>, copy_lines<16, 8, true>},
         {same_depth_lines<16, false>, same_depth_lines<16, true>}},
    };
    return TABLE[src_bits == 1 ? 0 : src_bits / 8][dst_bits / 16][keyed ? 1 : 0];
}

// Carries the operation out on video memory, line by line in its order.
void carry_out(const Operation &op)
{
    uint32_t size = field(op, BLIT_SIZE);
    uint32_t w = size & SIZE_PIXELS_MASK, h = size >> SIZE_LINES_SHIFT;
    uint32_t control = field(op, BLIT_CONTROL);
    uint32_t rop = control & ROP_MASK;
    if (rop == ROP_KEEP || w == 0 || h == 0)
        return;
    Plane dst = destination_plane(op);
    uint32_t colour_a = field(op, BLIT_COLOUR_A), colour_b = field(op, BLIT_COLOUR_B);
    if (rop == ROP_PATTERN) {
        fill_lines(dst, w, h, colour_a);
        return;
    }
    Plane src = source_plane(op);
    bool keyed = (control & CONTROL_COLOUR_KEY) != 0;
    uint32_t key = control >> CONTROL_KEY_SHIFT;
    if (src.bits == 8)
        key &= 0xFF;
    copy_for(src.bits, dst.bits, keyed)(src, dst, w, h, {key, colour_a, colour_b});
}

// ---- Completion by time ----------------------------------------------------

// What the model and its completion thread share, all of it atomic: the
// model writes under its mutex and never waits for the thread, and the thread
// takes the model's mutex only for an operation that is due and still
// running. Times are nanoseconds of the steady clock; NONE is no time.
constexpr int64_t NONE = INT64_MAX;
constexpr int64_t LOOK_PERIOD_NS = 1000000; // how late the thread may come while operations follow one another

struct Completion {
    std::atomic<int64_t> due{NONE};       // the running operation's, while its time counts
    std::atomic<uint64_t> starts{0};      // operations scheduled so far
    std::atomic<int64_t> wakes_at{NONE};  // when the thread's wait ends by itself; NONE: never
    std::atomic<uint32_t> word{0};        // the futex it waits on; a wake changes it
};

// This process's thread's state, null until it starts (under the model's
// mutex). Each is left in place for good: the thread may wait on it while
// the process exits, and a forked child, which has no such thread, leaves the
// parent's alone and starts afresh.
Completion *completion;

int64_t ns_of(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Waits until `word` changes from `seen`, a wake, or the steady clock reaches
// `until` (NONE: no limit). The steady clock is CLOCK_MONOTONIC.
void futex_wait(std::atomic<uint32_t> &word, uint32_t seen, int64_t until)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is one word");
    timespec limit = {time_t(until / 1000000000), long(until % 1000000000)};
    long call = SYS_futex;
#ifdef SYS_futex_time64
    if (sizeof limit.tv_sec > sizeof(long)) // a 32-bit host with a 64-bit time_t
        call = SYS_futex_time64;
#endif
    syscall(call, reinterpret_cast<uint32_t *>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen,
            until == NONE ? nullptr : &limit, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void futex_wake(std::atomic<uint32_t> &word)
{
    word.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void settle();

// Sleeps until the running operation is due, and completes it then if nobody
// has. A look that finds nothing to do (the program waited for the operation
// itself) is followed by none for LOOK_PERIOD_NS, so while the program waits
// for its operations the thread wakes at most that often, and an operation it
// then leaves is completed that much late at most. Once no operation runs, it
// waits one more period, which covers any operation started meanwhile; after a
// period with no start in it, it sleeps until a start wakes it.
void *completion_thread(void *state)
{
    Completion *c = static_cast<Completion *>(state);
    uint64_t starts_seen = c->starts.load();
    int64_t waited_until = NONE; // the end of the wait just over, if it ran out
    int64_t next_look = 0;       // no look sooner than this
    for (;;) {
        uint32_t seen = c->word.load();
        int64_t now = ns_of(Clock::now());
        int64_t due = c->due.load();
        if (due <= now) {
            next_look = 0;
            waited_until = NONE;
            ModelLock model;
            settle();
            continue;
        }
        if (now >= waited_until)
            next_look = now + LOOK_PERIOD_NS;
        uint64_t starts = c->starts.load();
        int64_t until = std::max(due, next_look);
        if (due == NONE)
            until = starts == starts_seen ? NONE : now + LOOK_PERIOD_NS;
        starts_seen = starts;
        c->wakes_at.store(until);
        // A start that read the previous wakes_at has stored its due by now.
        if (c->due.load() != due)
            continue;
        futex_wait(c->word, seen, until);
        waited_until = until;
    }
    return nullptr;
}

// Starts the thread, with every signal blocked so that the program's signals
// go to its own threads; false if the host has no thread to give.
bool start_completion_thread()
{
    Completion *c = new Completion;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attr, completion_thread, c) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        delete c;
        return false;
    }
    completion = c;
    return true;
}

// Tells the thread what is due: the running operation while its time counts,
// else nothing. A start wakes the thread only when its own wait would end
// more than LOOK_PERIOD_NS after the operation is due. Without a thread (the host gave none) a due
// operation still completes at the next blitter or display access.
void schedule()
{
    bool counting = busy && !hold;
    if (!completion && (!counting || !start_completion_thread()))
        return;
    if (!counting) {
        completion->due.store(NONE);
        return;
    }
    int64_t at = ns_of(due);
    completion->due.store(at);
    completion->starts.fetch_add(1);
    if (at < completion->wakes_at.load() - LOOK_PERIOD_NS)
        futex_wake(completion->word);
}

void complete()
{
    if (running.effective)
        carry_out(running);
    busy = false;
    registers()[BLIT_STATUS / 4] = 0;
    schedule();
}

// Completes the running operation once its time has passed.
void settle()
{
    if (busy && !hold && Clock::now() >= due)
        complete();
}

void start()
{
    memcpy(running.regs, registers(), sizeof running.regs);
    running.effective = acceptable(running);
    busy = true;
    registers()[BLIT_STATUS / 4] = STATUS_BUSY;
    arm();
    schedule();
}

bool valid_offset(uint32_t offset)
{
    if (offset < BLITTER_SIZE && (offset & 3) == 0)
        return true;
    count_violation("blitter access at an unaligned offset or outside its window");
    return false;
}

void report_at_exit()
{
    ModelLock lock;
    fprintf(stderr, "mmsp2 model: %lu violations%s%s\n", mmsp2_violations(),
            *last_violation() ? "; last: " : "", last_violation());
}

} // namespace

void blitter_settle()
{
    settle();
}

void blitter_forked()
{
    completion = nullptr;
    memset(&running, 0, sizeof running);
    busy = false;
    registers()[BLIT_STATUS / 4] = 0;
}

uint32_t blitter_read(uint32_t offset)
{
    if (!valid_offset(offset))
        return 0;
    settle();
    if (offset != BLIT_STATUS)
        return registers()[offset / 4];
    uint32_t value = busy ? STATUS_BUSY : 0; // as it stood before this read
    if (busy && !hold && --reads_left <= 0)
        complete();
    return value;
}

void blitter_write(uint32_t offset, uint32_t value)
{
    if (!valid_offset(offset))
        return;
    settle();
    if (busy) {
        bool starting = offset == BLIT_STATUS && (value & STATUS_START);
        count_violation(starting ? "blitter started while busy" : "blitter register written while busy");
        return;
    }
    if (offset == BLIT_STATUS) {
        if (value & STATUS_START)
            start();
        return;
    }
    registers()[offset / 4] = value;
}

void blitter_reset()
{
    static bool report_registered;
    if (!report_registered && getenv("MMSP2_REPORT_VIOLATIONS")) {
        report_registered = true;
        atexit(report_at_exit);
    }
    memset(registers(), 0, BLITTER_SIZE);
    memset(&running, 0, sizeof running);
    busy = false;
    hold = false;
    reads_left = 0;
    schedule();
}

} // namespace model

extern "C" uint32_t mmsp2_blitter_peek(uint32_t offset)
{
    model::ModelLock lock;
    if (offset >= mmsp2::BLITTER_SIZE || (offset & 3) != 0)
        return 0;
    return model::registers()[offset / 4];
}

extern "C" void mmsp2_blitter_hold(int on)
{
    model::ModelLock lock;
    bool releasing = model::hold && on == 0;
    model::hold = on != 0;
    if (releasing && model::busy)
        model::arm();
    model::schedule();
}
