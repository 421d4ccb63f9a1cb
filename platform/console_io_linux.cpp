// console_io_linux.cpp - console_io.h on the console itself: the C library's
// calls on the real device files, and volatile loads and stores.
#include "console_io.h"

#include <fcntl.h>    // open
#include <sys/mman.h> // mmap, munmap
#include <unistd.h>   // read

extern "C" int console_open(const char *path, int flags)
{
    return open(path, flags);
}

extern "C" ssize_t console_read(int fd, void *buf, size_t count)
{
    return read(fd, buf, count);
}

extern "C" void *console_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap(addr, length, prot, flags, fd, offset);
}

extern "C" int console_munmap(void *addr, size_t length)
{
    return munmap(addr, length);
}

extern "C" uint16_t console_read16(const volatile uint16_t *reg)
{
    return *reg;
}

extern "C" void console_write16(volatile uint16_t *reg, uint16_t value)
{
    *reg = value;
}

extern "C" uint32_t console_read32(const volatile uint32_t *reg)
{
    return *reg;
}

extern "C" void console_write32(volatile uint32_t *reg, uint32_t value)
{
    *reg = value;
}
