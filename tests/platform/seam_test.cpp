// seam_test.cpp - the seam on the model: device descriptors, window mappings
// and the register accessors' routing.
#include "console_io.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class SeamTest : public testing::Test {
protected:
    void SetUp() override { mmsp2_reset(); }
};

volatile uint16_t *map_io(int fd)
{
    void *p = console_mmap(nullptr, mmsp2::IO_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, mmsp2::IO_BASE);
    return p == MAP_FAILED ? nullptr : static_cast<volatile uint16_t *>(p);
}

TEST_F(SeamTest, TwoMappingsOfTheIoBlockShareRegisters)
{
    int fd_a = console_open("/dev/mem", O_RDWR);
    int fd_b = console_open("/dev/mem", O_RDWR);
    ASSERT_GE(fd_a, 0);
    ASSERT_GE(fd_b, 0);
    volatile uint16_t *a = map_io(fd_a);
    volatile uint16_t *b = map_io(fd_b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);

    console_write16(a + mmsp2::IO_PORT_H_OUTPUT / 2, 0x1234);
    EXPECT_EQ(console_read16(b + mmsp2::IO_PORT_H_OUTPUT / 2), 0x1234);
    EXPECT_EQ(mmsp2_io_peek(mmsp2::IO_PORT_H_OUTPUT), 0x1234);
    EXPECT_EQ(mmsp2_mappings(mmsp2::IO_BASE), 2);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

} // namespace
