// io_block.h - the I/O register block mapped through the seam, as a program
// maps it, for tests that drive the model by its registers.
#pragma once

#include "console_io.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>

// A new mapping of the I/O block, or null when /dev/mem or the mapping failed.
inline volatile uint16_t *map_io_block()
{
    int fd = console_open("/dev/mem", O_RDWR);
    if (fd < 0)
        return nullptr;
    void *p = console_mmap(nullptr, mmsp2::IO_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, mmsp2::IO_BASE);
    return p == MAP_FAILED ? nullptr : static_cast<volatile uint16_t *>(p);
}

// A model at its power-on state, with the I/O block mapped.
class IoBlockTest : public testing::Test {
protected:
    volatile uint16_t *io = nullptr;

    void SetUp() override
    {
        mmsp2_reset();
        io = map_io_block();
        ASSERT_NE(io, nullptr);
    }

    uint16_t read(uint32_t offset) { return console_read16(io + offset / 2); }
    void write(uint32_t offset, uint16_t value) { console_write16(io + offset / 2, value); }
};
