// seam.cpp - console_io.h on a PC: the console's device files and register
// accesses reach the model instead of the host.
//
// /dev/mem, /dev/GPIO and /dev/batt are memfds of the model's; console_open
// hands out a duplicate, and later calls know a model descriptor by the
// identity of its file (st_dev, st_ino), never by its number, so a closed and
// reused number is the host's again. Other paths pass through to open(2).
// Mappings of /dev/mem are kept in a list, so that a register accessor finds
// the window a pointer lies in: I/O block -> the I/O handlers, blitter
// window -> the blitter's, video memory and the ARM940T bank -> a plain
// access; a pointer in no mapping is a plain access to the host's memory.
// The list follows the kernel: a mapping covers whole pages, so one may run to
// the end of its window's last page (the blitter's whole page), and a new one
// replaces whatever it lands on, so the newest mapping of an address counts.
//
// Bus rules: the I/O block takes 16-bit accesses and the blitter 32-bit ones;
// memory takes either, aligned to its width, since the console's ARM920T has
// no misaligned halfword or word access. A write through a mapping without
// PROT_WRITE, a read through one made PROT_NONE (both fault on the console),
// an access of the other width to a register window, a misaligned one to
// memory, or one past the end of its window (the blitter's page beyond its
// 256 bytes) is counted as a violation and has no effect: a write changes
// nothing and a read gives 0. The handlers add their own (odd or unaligned
// offsets, read-only registers).
#include "console_io.h"
#include "mmsp2_model.h"
#include "mmsp2_io_regs.h"
#include "model.h"

#include <errno.h>
#include <fcntl.h>     // open, fcntl
#include <limits.h>    // PATH_MAX
#include <stdio.h>     // snprintf
#include <stdlib.h>    // realpath
#include <string.h>    // memcpy, strcmp
#include <sys/mman.h>  // mmap, munmap, memfd_create
#include <sys/stat.h>  // fstat
#include <unistd.h>    // read

#include <string>
#include <vector>

namespace {

using model::ModelLock;

enum DeviceKind { DEVICE_NONE = -1, DEVICE_MEM, DEVICE_GPIO, DEVICE_BATT, DEVICE_COUNT };

struct Device {
    const char *path;
    int memfd;
    dev_t dev;
    ino_t ino;
};
Device devices[DEVICE_COUNT] = {
    {"/dev/mem", -1, 0, 0},
    {"/dev/GPIO", -1, 0, 0},
    {"/dev/batt", -1, 0, 0},
};

// One mapping of a window: [start, start + length) shows the window from
// byte `offset` on; `length` is in whole pages, as the kernel maps it, and
// `prot` is the protection it was made with.
struct Mapping {
    uintptr_t start;
    size_t length;
    const model::Window *window;
    uint32_t offset;
    int prot;
};

// Never destroyed: another thread may still reach a register while the
// process exits.
std::vector<Mapping> &mappings()
{
    static std::vector<Mapping> *list = new std::vector<Mapping>;
    return *list;
}

// The length of a mapping that mmap made, rounded up to whole pages.
size_t in_pages(size_t length)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (length + page - 1) / page * page;
}

void devices_ready()
{
    if (devices[0].memfd >= 0)
        return;
    for (Device &d : devices) {
        struct stat st;
        d.memfd = memfd_create(d.path, MFD_CLOEXEC);
        if (d.memfd < 0 || fstat(d.memfd, &st) != 0) {
            perror("mmsp2 model: device");
            abort();
        }
        d.dev = st.st_dev;
        d.ino = st.st_ino;
    }
}

// `path` made absolute, with ".", ".." and repeated slashes taken out.
std::string lexical(const char *path)
{
    std::string full = path;
    char cwd[PATH_MAX];
    if (full[0] != '/' && getcwd(cwd, sizeof cwd))
        full = std::string(cwd) + "/" + full;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= full.size()) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string &part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// Where `path` leads. The console's device files do not exist here, so a
// link to one, or a path through "..", is followed by hand.
std::string resolved(const char *path, int depth)
{
    char buf[PATH_MAX];
    if (realpath(path, buf))
        return buf;
    ssize_t n = readlink(path, buf, sizeof buf - 1);
    if (n <= 0 || depth > 8)
        return lexical(path);
    buf[n] = '\0';
    std::string target = buf;
    if (target[0] != '/') {
        std::string link = lexical(path);
        target = link.substr(0, link.rfind('/') + 1) + target;
    }
    return resolved(target.c_str(), depth + 1);
}

// The model device that `path` names, directly or through links.
DeviceKind device_named(const char *path)
{
    if (!*path)
        return DEVICE_NONE;
    std::string real = resolved(path, 0);
    for (int k = 0; k < DEVICE_COUNT; ++k)
        if (strcmp(path, devices[k].path) == 0 || real == devices[k].path)
            return DeviceKind(k);
    return DEVICE_NONE;
}

DeviceKind device_of(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return DEVICE_NONE;
    for (int k = 0; k < DEVICE_COUNT; ++k)
        if (st.st_dev == devices[k].dev && st.st_ino == devices[k].ino)
            return DeviceKind(k);
    return DEVICE_NONE;
}

bool fault(const char *op, const char *path)
{
    char what[64];
    snprintf(what, sizeof what, "%s:%s", op, path);
    return model::fault_take(what);
}

// A button word or battery value, as the device's one read gives it.
ssize_t device_read(DeviceKind kind, void *buf, size_t count)
{
    uint32_t word = 0;
    size_t size = 0;
    if (kind == DEVICE_GPIO) {
        model::script_gpio_read();
        word = model::gpio_word();
        size = sizeof(uint32_t);
    } else {
        uint16_t value = model::battery_value();
        memcpy(&word, &value, sizeof value); // keeps the value in the first two bytes
        size = sizeof(uint16_t);
    }
    if (fault("read", devices[kind].path)) {
        errno = EIO;
        return -1;
    }
    if (count < size) {
        errno = EINVAL;
        return -1;
    }
    if (!buf) {
        errno = EFAULT;
        return -1;
    }
    memcpy(buf, &word, size);
    return ssize_t(size);
}

bool holds(const Mapping &m, uintptr_t p)
{
    return p - m.start < m.length;
}

// The mapping that holds `reg`, or null. No two mappings in the list share an
// address; accesses come in runs on one window, so the last one found is
// tried first.
const Mapping *mapping_of(const volatile void *reg)
{
    static size_t last;
    const std::vector<Mapping> &list = mappings();
    uintptr_t p = reinterpret_cast<uintptr_t>(reg);
    if (last < list.size() && holds(list[last], p))
        return &list[last];
    for (size_t i = 0; i < list.size(); ++i)
        if (holds(list[i], p)) {
            last = i;
            return &list[i];
        }
    return nullptr;
}

uint32_t offset_in(const Mapping &m, const volatile void *reg)
{
    return uint32_t(reinterpret_cast<uintptr_t>(reg) - m.start) + m.offset;
}

// The window whose registers have this width, and its handlers: 16-bit
// accesses belong to the I/O block, 32-bit ones to the blitter. An access of
// the other width to either register window is a violation.
template <typename T> struct Bus;
template <> struct Bus<uint16_t> {
    static constexpr uint32_t own = mmsp2::IO_BASE, other = mmsp2::BLITTER_BASE;
    static constexpr const char *misuse = "16-bit access to a blitter register";
    static constexpr const char *misaligned = "misaligned 16-bit access to memory";
    static uint16_t read(uint32_t offset) { return model::io_read(offset); }
    static void write(uint32_t offset, uint16_t value) { model::io_write(offset, value); }
};
template <> struct Bus<uint32_t> {
    static constexpr uint32_t own = mmsp2::BLITTER_BASE, other = mmsp2::IO_BASE;
    static constexpr const char *misuse = "32-bit access to an I/O register";
    static constexpr const char *misaligned = "misaligned 32-bit access to memory";
    static uint32_t read(uint32_t offset) { return model::blitter_read(offset); }
    static void write(uint32_t offset, uint32_t value) { model::blitter_write(offset, value); }
};

// Where an access of T through `reg` in mapping `m` goes.
enum class Route { REGISTER, MEMORY, NOWHERE };

// The seam's bus rules; an access that breaks one is counted and goes
// nowhere. The register handlers check offsets within their windows.
template <typename T> Route route(const Mapping &m, const volatile T *reg, bool write = false)
{
    if (write && !(m.prot & PROT_WRITE)) {
        model::count_violation("write through a read-only mapping");
        return Route::NOWHERE;
    }
    if (!write && m.prot == PROT_NONE) {
        model::count_violation("read through a mapping without access");
        return Route::NOWHERE;
    }
    uint32_t base = m.window->base;
    if (base == Bus<T>::other) {
        model::count_violation(Bus<T>::misuse);
        return Route::NOWHERE;
    }
    if (offset_in(m, reg) > m.window->size - sizeof(T)) {
        model::count_violation("access past the end of a window");
        return Route::NOWHERE;
    }
    if (base == Bus<T>::own)
        return Route::REGISTER;
    if (reinterpret_cast<uintptr_t>(reg) % sizeof(T) != 0) {
        model::count_violation(Bus<T>::misaligned);
        return Route::NOWHERE;
    }
    return Route::MEMORY;
}

template <typename T> T bus_read(const volatile T *reg)
{
    ModelLock lock;
    const Mapping *m = mapping_of(reg);
    if (!m)
        return *reg;
    switch (route(*m, reg)) {
    case Route::REGISTER: {
        uint32_t offset = offset_in(*m, reg);
        T value = Bus<T>::read(offset);
        model::trace_record(Bus<T>::own, offset, value, 8 * sizeof(T), false);
        return value;
    }
    case Route::MEMORY:
        return *reg;
    default:
        return 0;
    }
}

template <typename T> void bus_write(volatile T *reg, T value)
{
    ModelLock lock;
    const Mapping *m = mapping_of(reg);
    if (!m) {
        *reg = value;
        return;
    }
    switch (route(*m, reg, true)) {
    case Route::REGISTER: {
        uint32_t offset = offset_in(*m, reg);
        model::trace_record(Bus<T>::own, offset, value, 8 * sizeof(T), true);
        Bus<T>::write(offset, value);
        return;
    }
    case Route::MEMORY:
        *reg = value;
        return;
    default:
        return;
    }
}

// Drops [start, start + length) from the list, keeping what lies either side:
// the kernel has unmapped it, or mapped something new there.
void forget_range(uintptr_t start, size_t length)
{
    std::vector<Mapping> kept;
    uintptr_t end = start + length;
    for (const Mapping &m : mappings()) {
        uintptr_t m_end = m.start + m.length;
        if (m_end <= start || m.start >= end) {
            kept.push_back(m);
            continue;
        }
        if (m.start < start)
            kept.push_back({m.start, size_t(start - m.start), m.window, m.offset, m.prot});
        if (m_end > end)
            kept.push_back({end, size_t(m_end - end), m.window, uint32_t(m.offset + (end - m.start)), m.prot});
    }
    mappings().swap(kept);
}

} // namespace

extern "C" int console_open(const char *path, int flags)
{
    ModelLock lock;
    devices_ready();
    DeviceKind kind = path ? device_named(path) : DEVICE_NONE;
    if (kind == DEVICE_NONE)
        return open(path, flags, 0666);
    if (fault("open", devices[kind].path)) {
        errno = EACCES;
        return -1;
    }
    return fcntl(devices[kind].memfd, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
}

extern "C" ssize_t console_read(int fd, void *buf, size_t count)
{
    ModelLock lock;
    devices_ready();
    DeviceKind kind = device_of(fd);
    if (kind == DEVICE_GPIO || kind == DEVICE_BATT)
        return device_read(kind, buf, count);
    return read(fd, buf, count);
}

extern "C" void *console_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    ModelLock lock;
    devices_ready();
    DeviceKind kind = device_of(fd);
    if (kind == DEVICE_NONE) {
        void *p = mmap(addr, length, prot, flags, fd, offset);
        if (p != MAP_FAILED)
            forget_range(reinterpret_cast<uintptr_t>(p), in_pages(length));
        return p;
    }
    const model::Window *w = kind == DEVICE_MEM && offset >= 0 ? model::window_at(uint32_t(offset)) : nullptr;
    if (!w || uint64_t(offset) > UINT32_MAX) {
        errno = kind == DEVICE_MEM ? EINVAL : ENODEV;
        return MAP_FAILED;
    }
    char base[16];
    snprintf(base, sizeof base, "0x%08X", unsigned(w->base));
    if (fault("mmap", base)) {
        errno = EPERM;
        return MAP_FAILED;
    }
    // Whole pages, as /dev/mem maps them: up to the end of the window's last.
    uint32_t within = uint32_t(offset) - w->base;
    if (length == 0 || length > in_pages(w->size) - within) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void *p = mmap(addr, length, prot, flags, w->memfd, off_t(within));
    if (p != MAP_FAILED) {
        uintptr_t start = reinterpret_cast<uintptr_t>(p);
        forget_range(start, in_pages(length));
        mappings().push_back({start, in_pages(length), w, within, prot});
    }
    return p;
}

extern "C" int console_munmap(void *addr, size_t length)
{
    ModelLock lock;
    int result = munmap(addr, length);
    if (result == 0)
        forget_range(reinterpret_cast<uintptr_t>(addr), in_pages(length));
    return result;
}

extern "C" uint16_t console_read16(const volatile uint16_t *reg)
{
    return bus_read(reg);
}

extern "C" void console_write16(volatile uint16_t *reg, uint16_t value)
{
    bus_write(reg, value);
}

extern "C" uint32_t console_read32(const volatile uint32_t *reg)
{
    return bus_read(reg);
}

extern "C" void console_write32(volatile uint32_t *reg, uint32_t value)
{
    bus_write(reg, value);
}

extern "C" int mmsp2_mappings(uint32_t base)
{
    ModelLock lock;
    int count = 0;
    for (const Mapping &m : mappings())
        count += m.window->base == base ? 1 : 0;
    return count;
}
