// seam_test.cpp - the seam on the model: device descriptors, window mappings,
// the register accessors' routing, the bus rules, fault injection and the
// trace.
#include "console_io.h"
#include "mmsp2_blitter_regs.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace mmsp2;

// Tests the console seam against the mmsp2 model. console_open sends the device paths /dev/mem,
// /dev/GPIO and /dev/batt, including links and unnormalized spellings, to model descriptors, and
// hands every other path to the host. console_read serves the current button and battery values,
// and console_mmap of /dev/mem places the model's windows in host memory. The accessors
// console_read16/32 and console_write16/32 find the mapping that covers an address, send register
// windows to the model and its trace, and treat memory windows as untraced bytes. Bus-rule breaks
// are counted as violations that change nothing. Each test starts from mmsp2_reset, then arms
// faults, maps windows and clears the trace before the accesses whose trace it compares.
class SeamTest : public testing::Test {
protected:
    // Each test starts from a reset model, so violation counts, armed faults and last-violation
    // text from an earlier test do not leak into its expectations.
    void SetUp() override { mmsp2_reset(); }
};

// Maps a model window through console_mmap, passing the physical base as the file offset; the
// kernel picks the host address, and failure shows as MAP_FAILED for the caller to check.
void *map(int fd, uint32_t base, size_t length)
{
    // The base goes through off_t unchanged, so offsets such as the I/O base must fit the host's
    // off_t for the routing to see them.
    return console_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(base));
}

// Maps the whole I/O register block as halfwords, turning MAP_FAILED into nullptr so callers can
// test it with ASSERT_NE against nullptr.
volatile uint16_t *map_io(int fd)
{
    void *p = map(fd, IO_BASE, IO_SIZE);
    return p == MAP_FAILED ? nullptr : static_cast<volatile uint16_t *>(p);
}

// A scratch file that the test removes again.
struct TempFile {
    // Full path of the created file, kept so the destructor can unlink it.
    std::string path;
    // Creates a unique file from the template and writes the whole content; a short write fails
    // the current test but still leaves the file for removal.
    explicit TempFile(const char *content)
    {
        char name[] = "/tmp/seam_testXXXXXX";
        // mkstemp replaces the six X's in place, so name holds the real path once it returns.
        int fd = mkstemp(name);
        path = name;
        EXPECT_EQ(write(fd, content, strlen(content)), ssize_t(strlen(content)));
        close(fd);
    }
    // Removing the file on destruction keeps /tmp clean even when an assertion ends the test
    // early.
    ~TempFile() { unlink(path.c_str()); }
};

// ---- Device files ---------------------------------------------------------------

TEST_F(SeamTest, DevicePathsNeverReachTheHost)
{
    // The last two spellings need their dot segments and doubled slash resolved before they match
    // a device, so each path here must still reach the model.
    for (const char *path : {"/dev/mem", "/dev/GPIO", "/dev/batt", "/dev/../dev/mem", "//dev/./batt"}) {
        int fd = console_open(path, O_RDWR);
        ASSERT_GE(fd, 0) << path;
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        // A model descriptor must not be a real character device; if it were, the host's device
        // node would have been opened.
        EXPECT_FALSE(S_ISCHR(st.st_mode)) << path;
        EXPECT_EQ(close(fd), 0);
    }
}

TEST_F(SeamTest, LinkToADeviceReachesTheModel)
{
    // The process id keeps the link name unique when several test runs share /tmp.
    std::string link = "/tmp/seam_test_batt_" + std::to_string(getpid());
    ASSERT_EQ(symlink("/dev/batt", link.c_str()), 0);
    mmsp2_set_battery(0x1234);
    int fd = console_open(link.c_str(), O_RDONLY);
    // The link is removed before the read, so the descriptor must stay tied to the model after its
    // path is gone.
    unlink(link.c_str());
    uint16_t value = 0;
    // The battery is delivered as one 16-bit value, so a two-byte buffer gets all of it.
    EXPECT_EQ(console_read(fd, &value, sizeof value), 2);
    EXPECT_EQ(value, 0x1234);
}

TEST_F(SeamTest, OtherPathsPassThrough)
{
    TempFile file("abcd");
    int fd = console_open(file.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char text[8] = {};
    EXPECT_EQ(console_read(fd, text, sizeof text), 4);
    EXPECT_STREQ(text, "abcd");
    close(fd);
    // A missing host file fails exactly as a host open would, with -1 and ENOENT from the host.
    EXPECT_EQ(console_open("/nonexistent/file", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A closed model descriptor's number, reused by the host, is the host's.
TEST_F(SeamTest, ReusedDescriptorNumberIsTheHosts)
{
    TempFile file("host");
    // The buttons hold a distinctive word, so a read routed to the model by mistake would give
    // those bytes instead of the text host.
    mmsp2_set_buttons(0x11223344);
    int gpio = console_open("/dev/GPIO", O_RDWR | O_NONBLOCK);
    ASSERT_GE(gpio, 0);
    // A plain close frees the number on the host side, and the model must forget it too; otherwise
    // the next console_read would still be served from the buttons.
    close(gpio);
    int fd = open(file.path.c_str(), O_RDONLY);
    ASSERT_EQ(fd, gpio); // the lowest free number
    char text[8] = {};
    EXPECT_EQ(console_read(fd, text, sizeof text), 4);
    EXPECT_STREQ(text, "host");
}

TEST_F(SeamTest, EachReadGivesTheCurrentValue)
{
    int gpio = console_open("/dev/GPIO", O_RDWR | O_NONBLOCK);
    int batt = console_open("/dev/batt", O_RDONLY);
    uint32_t word = 0;
    uint16_t value = 0;
    // Setting the buttons between reads shows that each read samples the model at that moment
    // rather than a value captured at open.
    mmsp2_set_buttons(0x00040001);
    EXPECT_EQ(console_read(gpio, &word, sizeof word), 4);
    EXPECT_EQ(word, 0x00040001u);
    mmsp2_set_buttons(0);
    EXPECT_EQ(console_read(gpio, &word, sizeof word), 4);
    EXPECT_EQ(word, 0u);
    mmsp2_set_battery(745);
    EXPECT_EQ(console_read(batt, &value, sizeof value), 2);
    EXPECT_EQ(value, 745);

    uint8_t big[8];
    // An eight-byte buffer still gets only four bytes: a read delivers one word and never fills
    // the rest.
    EXPECT_EQ(console_read(gpio, big, sizeof big), 4); // one word a read
    // A buffer shorter than a word fails with EINVAL instead of delivering part of a word.
    EXPECT_EQ(console_read(gpio, big, 3), -1);         // too small for a word
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(SeamTest, ANullBufferFailsAsReadWould)
{
    int gpio = console_open("/dev/GPIO", O_RDWR | O_NONBLOCK);
    int batt = console_open("/dev/batt", O_RDONLY);
    // errno is cleared first so EFAULT can only have come from this call.
    errno = 0;
    EXPECT_EQ(console_read(gpio, nullptr, 4), -1);
    EXPECT_EQ(errno, EFAULT);
    errno = 0;
    EXPECT_EQ(console_read(batt, nullptr, 2), -1);
    EXPECT_EQ(errno, EFAULT);
}

// ---- Fault injection ----------------------------------------------------------------

class OpenFaultTest : public SeamTest, public testing::WithParamInterface<const char *> {};

// Arms one failure for opening the parameter's path, checks that it fails with EACCES, then checks
// that the next open of the same path succeeds because the fault was used up.
TEST_P(OpenFaultTest, FailsOnceThenOpens)
{
    std::string path = GetParam();
    mmsp2_fail_next(("open:" + path).c_str());
    EXPECT_EQ(console_open(path.c_str(), O_RDWR), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_GE(console_open(path.c_str(), O_RDWR), 0);
}

// The name lambda skips the five characters of /dev/, so the cases are named mem, GPIO and batt.
INSTANTIATE_TEST_SUITE_P(Device, OpenFaultTest, testing::Values("/dev/mem", "/dev/GPIO", "/dev/batt"),
                         [](const auto &info) { return std::string(info.param + 5); });

class ReadFaultTest : public SeamTest, public testing::WithParamInterface<const char *> {};

// A failed read must leave the buffer untouched, which the 0xDEADBEEF fill makes visible, and the
// next read must succeed again.
TEST_P(ReadFaultTest, FailsOnceThenReads)
{
    std::string path = GetParam();
    int fd = console_open(path.c_str(), O_RDWR);
    uint32_t buffer = 0xDEADBEEF;
    mmsp2_fail_next(("read:" + path).c_str());
    EXPECT_EQ(console_read(fd, &buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(buffer, 0xDEADBEEF); // nothing delivered
    EXPECT_GT(console_read(fd, &buffer, sizeof buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(Device, ReadFaultTest, testing::Values("/dev/GPIO", "/dev/batt"),
                         [](const auto &info) { return std::string(info.param + 5); });

// One model window with its base, its size and the fault string that arms the failure of its
// mapping.
struct WindowCase {
    const char *name;
    uint32_t base;
    uint32_t size;
    // The strings mix lowercase and uppercase hex digits, and each must arm the failure for the
    // mapping of its own row's base.
    const char *fault; // as a caller may spell it
};

class MapFaultTest : public SeamTest, public testing::WithParamInterface<WindowCase> {};

// The failed map must not be counted as a mapping; the retry maps and counts exactly one.
TEST_P(MapFaultTest, FailsOnceThenMaps)
{
    int fd = console_open("/dev/mem", O_RDWR);
    mmsp2_fail_next(GetParam().fault);
    EXPECT_EQ(map(fd, GetParam().base, GetParam().size), MAP_FAILED);
    EXPECT_EQ(mmsp2_mappings(GetParam().base), 0);
    EXPECT_NE(map(fd, GetParam().base, GetParam().size), MAP_FAILED);
    EXPECT_EQ(mmsp2_mappings(GetParam().base), 1);
}

// The four windows /dev/mem can map, each mapped here at its full size.
const WindowCase WINDOWS[] = {
    {"Coprocessor", COPROCESSOR_BASE, COPROCESSOR_SIZE, "mmap:0x03000000"},
    {"VideoMemory", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, "mmap:0x03101000"},
    {"Io", IO_BASE, IO_SIZE, "mmap:0xc0000000"},
    {"Blitter", BLITTER_BASE, BLITTER_SIZE, "mmap:0xE0020000"},
};
INSTANTIATE_TEST_SUITE_P(Window, MapFaultTest, testing::ValuesIn(WINDOWS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SeamTest, ResetDisarmsFaults)
{
    // The armed fault would make the next open fail, so only a reset that disarms it lets the open
    // succeed.
    mmsp2_fail_next("open:/dev/mem");
    mmsp2_reset();
    EXPECT_GE(console_open("/dev/mem", O_RDWR), 0);
}

// ---- Mappings ----------------------------------------------------------------------

TEST_F(SeamTest, TwoMappingsOfAWindowShareBytes)
{
    // Two descriptors of /dev/mem give two host mappings that must be backed by one model state.
    int fd_a = console_open("/dev/mem", O_RDWR);
    int fd_b = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *a = map_io(fd_a);
    volatile uint16_t *b = map_io(fd_b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    // The offsets are in bytes and the pointer counts halfwords, hence the division by 2; the same
    // rule applies to every offset in this file.
    console_write16(a + IO_PORT_H_OUTPUT / 2, 0x1234);
    EXPECT_EQ(console_read16(b + IO_PORT_H_OUTPUT / 2), 0x1234);
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0x1234);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 2);

    auto *vmem_a = static_cast<volatile uint8_t *>(map(fd_a, VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE));
    // The second mapping starts 0x1000 bytes into video memory, so vmem_a[0x1005] and vmem_b[5]
    // name the same model byte.
    auto *vmem_b = static_cast<volatile uint8_t *>(map(fd_b, VIDEO_MEMORY_BASE + 0x1000, 0x1000));
    vmem_a[0x1005] = 0x5A; // the second maps from 4 KB in
    EXPECT_EQ(vmem_b[5], 0x5A);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

// A mapping request that must be refused: the physical offset and length given to map.
struct BadMap {
    const char *name;
    uint32_t offset;
    size_t length;
};

class BadMapTest : public SeamTest, public testing::WithParamInterface<BadMap> {};

TEST_P(BadMapTest, FailsAsMmapWould)
{
    int fd = console_open("/dev/mem", O_RDWR);
    // Each case must fail like a refused mmap, with MAP_FAILED and EINVAL.
    EXPECT_EQ(map(fd, GetParam().offset, GetParam().length), MAP_FAILED);
    EXPECT_EQ(errno, EINVAL);
}

// The cases cover: an offset that no window covers, a start just past the I/O block, a length
// longer than the block, a start 0x10 bytes into a page, and a zero length.
const BadMap BAD_MAPS[] = {
    {"OutsideEveryWindow", 0x00001000, 0x1000},
    {"PastTheWindow", IO_BASE + IO_SIZE, 0x1000},
    {"LongerThanTheWindow", IO_BASE, IO_SIZE + 0x1000},
    {"NotOnAPage", VIDEO_MEMORY_BASE + 0x10, 0x1000},
    {"Empty", IO_BASE, 0},
};
INSTANTIATE_TEST_SUITE_P(Mapping, BadMapTest, testing::ValuesIn(BAD_MAPS),
                         [](const auto &info) { return std::string(info.param.name); });

// /dev/mem maps whole pages: the blitter's page maps whole, its bytes past the
// 256 of the registers are violations to reach, and a page more is refused.
TEST_F(SeamTest, TheBlittersWholePageMaps)
{
    // Mapping lengths here follow the host page size rather than a fixed number, because mappings
    // cover whole pages.
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    int fd = console_open("/dev/mem", O_RDWR);
    void *p = map(fd, BLITTER_BASE, page);
    ASSERT_NE(p, MAP_FAILED) << strerror(errno);
    EXPECT_EQ(mmsp2_mappings(BLITTER_BASE), 1);
    auto *blitter = static_cast<volatile uint32_t *>(p);
    mmsp2_trace_clear();
    console_write32(blitter + 0x24 / 4, 0x12345678);
    EXPECT_EQ(console_read32(blitter + 0x24 / 4), 0x12345678u);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    EXPECT_EQ(trace(), (std::vector<Access>{{BLITTER_BASE, 0x24, 0x12345678, true},
                                            {BLITTER_BASE, 0x24, 0x12345678, false}}));
    // The index BLITTER_SIZE / 4 is the first word past the registers but still inside the mapped
    // page; the read gives 0 and counts one violation.
    EXPECT_EQ(console_read32(blitter + BLITTER_SIZE / 4), 0u);
    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_STREQ(mmsp2_last_violation(), "access past the end of a window");
    // Unmapping the whole page must drop the blitter's mapping count back to zero.
    EXPECT_EQ(console_munmap(p, page), 0);
    EXPECT_EQ(mmsp2_mappings(BLITTER_BASE), 0);

    errno = 0;
    // One byte more than a page would reach into the next page, which no window covers, so the
    // whole map is refused.
    EXPECT_EQ(map(fd, BLITTER_BASE, page + 1), MAP_FAILED) << "the page after the blitter's is no window";
    EXPECT_EQ(errno, EINVAL);
}

// Protection does not get in the way of what a mapping allows.
TEST_F(SeamTest, AReadOnlyMappingReadsAndAWriteOnlyOneWrites)
{
    int fd = console_open("/dev/mem", O_RDWR);
    // One mapping can only be read and the other only written, but both are backed by the same I/O
    // registers.
    void *r = console_mmap(nullptr, IO_SIZE, PROT_READ, MAP_SHARED, fd, IO_BASE);
    void *w = console_mmap(nullptr, IO_SIZE, PROT_WRITE, MAP_SHARED, fd, IO_BASE);
    ASSERT_NE(r, MAP_FAILED);
    ASSERT_NE(w, MAP_FAILED);
    mmsp2_trace_clear();
    console_write16(static_cast<volatile uint16_t *>(w) + IO_PORT_H_OUTPUT / 2, 0x0014);
    EXPECT_EQ(console_read16(static_cast<volatile uint16_t *>(r) + IO_PORT_H_OUTPUT / 2), 0x0014);
    // The value 0xAFFF is what the model reports for the clock enable register after a reset; the
    // test takes it as given.
    EXPECT_EQ(console_read16(static_cast<volatile uint16_t *>(r) + IO_CLOCK_ENABLE / 2), 0xAFFF);
    EXPECT_EQ(trace(), (std::vector<Access>{io_write_of(IO_PORT_H_OUTPUT, 0x0014),
                                            io_read_of(IO_PORT_H_OUTPUT, 0x0014),
                                            io_read_of(IO_CLOCK_ENABLE, 0xAFFF)}));
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

TEST_F(SeamTest, DeviceFilesOtherThanMemDoNotMap)
{
    int fd = console_open("/dev/GPIO", O_RDWR);
    // Only /dev/mem maps; trying to map another device file fails with ENODEV.
    EXPECT_EQ(map(fd, IO_BASE, IO_SIZE), MAP_FAILED);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(SeamTest, UnmappingForgetsTheRangeAndKeepsTheRest)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    ASSERT_NE(io, nullptr);
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Unmapping just the first page must leave the I/O mapping counted once, with the remaining
    // pages still routed.
    ASSERT_EQ(console_munmap(const_cast<uint16_t *>(io), page), 0);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 1);
    mmsp2_trace_clear();
    // This relies on IO_PORT_H_OUTPUT lying past the first page, so the write lands in the part
    // that is still mapped.
    console_write16(io + IO_PORT_H_OUTPUT / 2, 0x0010); // still the I/O block
    EXPECT_EQ(trace(), std::vector<Access>{io_write_of(IO_PORT_H_OUTPUT, 0x0010)});
    // io + page / 2 is page bytes in, because io counts halfwords; this unmaps the rest of the
    // block, and the count drops to zero.
    ASSERT_EQ(console_munmap(const_cast<uint16_t *>(io) + page / 2, IO_SIZE - page), 0);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 0);
}

// A stretch of the host's own memory, for mappings placed at known addresses.
struct Region {
    // Start of the host memory, or nullptr if the anonymous mmap failed.
    uint8_t *start;
    size_t length;
    // Reserves private anonymous host pages so tests can place model mappings at a known address
    // with MAP_FIXED.
    explicit Region(size_t bytes) : length(bytes)
    {
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        start = p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
    }
    ~Region()
    {
        // Unmapping goes through console_munmap, so any model window placed inside the region is
        // forgotten together with the host pages.
        if (start)
            console_munmap(start, length);
    }
};

// Like map, but MAP_FIXED puts the mapping exactly at `at`, replacing whatever the host had there,
// and prot can be narrowed for the bus-rule cases.
void *map_at(void *at, int fd, uint32_t base, size_t length, int prot = PROT_READ | PROT_WRITE)
{
    return console_mmap(at, length, prot, MAP_SHARED | MAP_FIXED, fd, off_t(base));
}

TEST_F(SeamTest, TheNewestMappingOfAnAddressCounts)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    ASSERT_NE(io, nullptr);
    ASSERT_GE(IO_PORT_H_OUTPUT, size_t(sysconf(_SC_PAGESIZE))) << "the port lies past the first page";
    // This access makes the I/O block the mapping most recently found, so the lookup that follows
    // must not reuse it for addresses the blitter now covers.
    console_read16(io); // the I/O block is the last mapping found
    // The blitter is mapped over the start of the I/O mapping; the pages beyond it must still be
    // the I/O block.
    ASSERT_EQ(map_at(const_cast<uint16_t *>(io), fd, BLITTER_BASE, BLITTER_SIZE), io);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 1) << "the rest of the I/O block stays mapped";
    EXPECT_EQ(mmsp2_mappings(BLITTER_BASE), 1);

    auto *blitter = reinterpret_cast<volatile uint32_t *>(io);
    mmsp2_trace_clear();
    // Holding the blitter keeps it busy after a start, so BLIT_STATUS can be seen as STATUS_BUSY
    // below.
    mmsp2_blitter_hold(1);
    console_write32(blitter + BLIT_CONTROL / 4, ROP_KEEP);
    console_write32(blitter + BLIT_STATUS / 4, STATUS_START);
    console_write16(io + IO_PORT_H_OUTPUT / 2, 0x0010); // past the first page: still the I/O block
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_CONTROL), ROP_KEEP);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_STATUS), STATUS_BUSY) << "the blitter started";
    EXPECT_EQ(trace(), (std::vector<Access>{{BLITTER_BASE, BLIT_CONTROL, ROP_KEEP, true},
                                            {BLITTER_BASE, BLIT_STATUS, STATUS_START, true},
                                            io_write_of(IO_PORT_H_OUTPUT, 0x0010)}));
}

TEST_F(SeamTest, AHostMappingOverAWindowIsTheHosts)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    ASSERT_NE(io, nullptr);
    console_read16(io);
    // An anonymous MAP_FIXED mapping through console_mmap replaces the whole I/O range with host
    // memory, so the model must drop its mapping.
    void *anon = console_mmap(const_cast<uint16_t *>(io), IO_SIZE, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    ASSERT_EQ(anon, io);
    EXPECT_EQ(mmsp2_mappings(IO_BASE), 0);
    mmsp2_trace_clear();
    console_write16(io + IO_PORT_H_OUTPUT / 2, 0x0010);
    // With no model mapping left, the accessor does a plain store that the host memory keeps,
    // while the model register stays at its reset value 0.
    EXPECT_EQ(io[IO_PORT_H_OUTPUT / 2], 0x0010) << "a plain store into the host's memory";
    EXPECT_EQ(mmsp2_io_peek(IO_PORT_H_OUTPUT), 0);
    EXPECT_TRUE(trace().empty());
    console_munmap(anon, IO_SIZE);
}

TEST_F(SeamTest, TheByteAfterAMappingBelongsToTheNextOne)
{
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Two adjacent pages: video memory's first page in the lower one and the blitter in the upper
    // one.
    Region region(2 * page);
    ASSERT_NE(region.start, nullptr);
    int fd = console_open("/dev/mem", O_RDWR);
    auto *vmem = static_cast<volatile uint16_t *>(map_at(region.start, fd, VIDEO_MEMORY_BASE, page));
    auto *blitter = static_cast<volatile uint32_t *>(map_at(region.start + page, fd, BLITTER_BASE, BLITTER_SIZE));
    ASSERT_EQ(static_cast<volatile void *>(vmem), region.start);
    ASSERT_EQ(static_cast<volatile void *>(blitter), region.start + page);

    // vmem counts halfwords, so page / 2 - 1 is the last halfword; for a 4096-byte page that is
    // index 2047, bytes 4094 and 4095.
    console_write16(vmem + page / 2 - 1, 0xBEEF); // the last halfword of video memory's page
    mmsp2_trace_clear();
    console_write32(blitter, 0x20); // the byte just past it
    // The write at the first byte of the upper page must go to the blitter alone; a lookup that
    // treated the end of the video page as inside it would log nothing or hit memory.
    EXPECT_EQ(trace(), (std::vector<Access>{{BLITTER_BASE, 0, 0x20, true}}));
    uint16_t last = 0;
    // The model byte at page - 2 must still hold 0xBEEF, showing the blitter write did not spill
    // back into video memory.
    ASSERT_EQ(mmsp2_memory_read(VIDEO_MEMORY_BASE + uint32_t(page) - 2, &last, 2), 0);
    EXPECT_EQ(last, 0xBEEF);
    EXPECT_EQ(mmsp2_violations(), 0u) << mmsp2_last_violation();
}

// The mapping found last may no longer be in the list: every access after an
// unmapping still finds its own (a stale index reads past the list's end).
TEST_F(SeamTest, AccessesAfterTheListShrinksFindTheirMapping)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *a = map_io(fd);
    // The same descriptor mapped twice gives two entries in the model's mapping list for the I/O
    // base.
    volatile uint16_t *b = map_io(fd);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    console_write16(b + IO_PORT_H_OUTPUT / 2, 0x0004); // found second in the list
    ASSERT_EQ(console_munmap(const_cast<uint16_t *>(b), IO_SIZE), 0);
    // After b is unmapped, a's read must still reach the shared register and see the value written
    // through b.
    EXPECT_EQ(console_read16(a + IO_PORT_H_OUTPUT / 2), 0x0004);
    ASSERT_EQ(console_munmap(const_cast<uint16_t *>(a), IO_SIZE), 0);
    ASSERT_EQ(mmsp2_mappings(IO_BASE), 0);
    uint16_t host = 0x4321; // no mapping left: a plain load
    EXPECT_EQ(console_read16(&host), 0x4321);
    // Only the write through b and the read through a are traced; the plain load of host is not.
    EXPECT_EQ(trace().size(), 2u);
}

// ---- Register accessors -----------------------------------------------------------

TEST_F(SeamTest, AccessorsRouteByWindowAndTraceInOrder)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    auto *blitter = static_cast<volatile uint32_t *>(map(fd, BLITTER_BASE, BLITTER_SIZE));
    auto *vmem = static_cast<volatile uint16_t *>(map(fd, VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE));
    mmsp2_trace_clear();

    // Halfword writes to I/O, word writes to the blitter and video memory writes are interleaved,
    // so the trace must keep their order across windows.
    console_write16(io + IO_FPLL_SETTING / 2, 0x4904);
    console_write32(blitter + 0x24 / 4, 0x12345678);
    EXPECT_EQ(console_read32(blitter + 0x24 / 4), 0x12345678u);
    // The test expects the value register to read back what was written to the setting register,
    // 0x4904.
    EXPECT_EQ(console_read16(io + IO_FPLL_VALUE / 2), 0x4904);
    console_write16(vmem + 8, 0xBEEF); // memory: plain, untraced
    EXPECT_EQ(console_read16(vmem + 8), 0xBEEF);

    EXPECT_EQ(trace(), (std::vector<Access>{
                           io_write_of(IO_FPLL_SETTING, 0x4904),
                           {BLITTER_BASE, 0x24, 0x12345678, true},
                           {BLITTER_BASE, 0x24, 0x12345678, false},
                           io_read_of(IO_FPLL_VALUE, 0x4904),
                       }));
    mmsp2_access first;
    // Entry 0 is the first I/O write, a 16-bit access.
    ASSERT_EQ(mmsp2_trace_entry(0, &first), 0);
    EXPECT_EQ(first.width, 16);
    // Four entries exist, at indices 0 to 3, so index 4 is out of range and returns -1.
    EXPECT_EQ(mmsp2_trace_entry(4, &first), -1);
    EXPECT_EQ(mmsp2_violations(), 0u);
}

TEST_F(SeamTest, WrongWidthOnARegisterWindowIsAViolation)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    auto *blitter = static_cast<volatile uint32_t *>(map(fd, BLITTER_BASE, BLITTER_SIZE));
    // The mapping's start is page-aligned, so this read breaks only the width rule and no
    // alignment rule.
    console_read32(reinterpret_cast<volatile uint32_t *>(io));  // the mapping's start: page-aligned
    EXPECT_EQ(mmsp2_violations(), 1u);
    console_write16(reinterpret_cast<volatile uint16_t *>(blitter), 1);
    EXPECT_EQ(mmsp2_violations(), 2u);
    EXPECT_STREQ(mmsp2_last_violation(), "16-bit access to a blitter register");
    // A reset must zero the violation count and empty the last-violation text.
    mmsp2_reset();
    EXPECT_EQ(mmsp2_violations(), 0u);
    EXPECT_STREQ(mmsp2_last_violation(), "");
}

TEST_F(SeamTest, TraceKeepsTheFirstAccessesAndCountsTheRest)
{
    int fd = console_open("/dev/mem", O_RDWR);
    volatile uint16_t *io = map_io(fd);
    // Five writes past the limit: the trace keeps the first MMSP2_TRACE_LIMIT entries and only
    // counts the rest.
    for (unsigned i = 0; i < MMSP2_TRACE_LIMIT + 5; ++i)
        console_write16(io + IO_PORT_H_OUTPUT / 2, uint16_t(i));
    EXPECT_EQ(mmsp2_trace_length(), size_t(MMSP2_TRACE_LIMIT));
    EXPECT_EQ(mmsp2_trace_dropped(), 5u);
    // Clearing resets both the stored entries and the dropped count.
    mmsp2_trace_clear();
    EXPECT_EQ(mmsp2_trace_length(), 0u);
    EXPECT_EQ(mmsp2_trace_dropped(), 0u);
}

TEST_F(SeamTest, MemoryWindowsReadAndWriteWithinBounds)
{
    const uint8_t bytes[] = {1, 2, 3, 4};
    uint8_t back[4] = {};
    // The last four bytes of video memory lie just inside its end, so this write and the read
    // after it succeed.
    EXPECT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE + VIDEO_MEMORY_SIZE - 4, bytes, 4), 0);
    EXPECT_EQ(mmsp2_memory_read(VIDEO_MEMORY_BASE + VIDEO_MEMORY_SIZE - 4, back, 4), 0);
    EXPECT_EQ(memcmp(back, bytes, 4), 0);
    // Starting two bytes before the end, four bytes would run two past it, so the whole read fails
    // with -1.
    EXPECT_EQ(mmsp2_memory_read(VIDEO_MEMORY_BASE + VIDEO_MEMORY_SIZE - 2, back, 4), -1);
    EXPECT_EQ(mmsp2_memory_read(IO_BASE, back, 4), -1); // registers are not memory
    // One byte before the coprocessor window is outside it, so the write is refused even though
    // most of it would land inside.
    EXPECT_EQ(mmsp2_memory_write(COPROCESSOR_BASE - 1, bytes, 4), -1);
}

// ---- Bus rules ---------------------------------------------------------------------

// An access that breaks a bus rule: through a mapping of `base` (`mapped`
// bytes from its start), at `offset`, of `width` bits.
struct BadAccess {
    // Case name, used as the test's suffix.
    const char *name;
    uint32_t base;
    // Length passed to the mapping; the host rounds it up to whole pages.
    size_t mapped;
    uint32_t offset;
    // Access width in bits, 16 or 32; anything other than 16 takes the 32-bit path.
    int width;
    bool write;
    // Exact text mmsp2_last_violation must give after the access.
    const char *reason;
    int prot = PROT_READ | PROT_WRITE; // of the mapping
};

class BadAccessTest : public SeamTest, public testing::WithParamInterface<BadAccess> {
protected:
    // Everything an access could change: every register, both memory windows.
    struct State {
        std::vector<uint16_t> io;
        std::vector<uint32_t> blitter;
        std::vector<uint8_t> memory;
        bool operator==(const State &o) const { return io == o.io && blitter == o.blitter && memory == o.memory; }
    };
    // Reads every I/O halfword, every blitter word, then the coprocessor window followed by video
    // memory into one byte vector.
    static State state()
    {
        State s;
        for (uint32_t offset = 0; offset < IO_SIZE; offset += 2)
            s.io.push_back(mmsp2_io_peek(offset));
        for (uint32_t offset = 0; offset < BLITTER_SIZE; offset += 4)
            s.blitter.push_back(mmsp2_blitter_peek(offset));
        s.memory.resize(COPROCESSOR_SIZE + VIDEO_MEMORY_SIZE);
        EXPECT_EQ(mmsp2_memory_read(COPROCESSOR_BASE, s.memory.data(), COPROCESSOR_SIZE), 0);
        EXPECT_EQ(mmsp2_memory_read(VIDEO_MEMORY_BASE, s.memory.data() + COPROCESSOR_SIZE, VIDEO_MEMORY_SIZE), 0);
        return s;
    }
};

// Every byte of both memory windows and every blitter register non-zero, so
// that a read which reached one would not give 0.
void fill_windows(volatile uint32_t *blitter)
{
    // Values i % 251 + 1 run from 1 to 251 and are never 0; the coprocessor gets the first
    // COPROCESSOR_SIZE bytes of the same pattern, so it must not be larger than video memory.
    std::vector<uint8_t> bytes(VIDEO_MEMORY_SIZE);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i % 251 + 1);
    ASSERT_EQ(mmsp2_memory_write(COPROCESSOR_BASE, bytes.data(), COPROCESSOR_SIZE), 0);
    ASSERT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE, bytes.data(), VIDEO_MEMORY_SIZE), 0);
    for (uint32_t offset = 0; offset < BLITTER_SIZE; offset += 4)
        if (offset != BLIT_STATUS) // a write of 1 starts
            console_write32(blitter + offset / 4, 0x01010101u * (offset / 4 + 1));
}

TEST_P(BadAccessTest, IsCountedAndChangesNothing)
{
    const BadAccess &c = GetParam();
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    int fd = console_open("/dev/mem", O_RDWR);
    auto *blitter = static_cast<volatile uint32_t *>(map(fd, BLITTER_BASE, BLITTER_SIZE));
    ASSERT_NE(blitter, MAP_FAILED);
    fill_windows(blitter);

    // The window at the start of a region, and a guard page of the host's
    // own right after what the kernel mapped.
    size_t extent = (c.mapped + page - 1) / page * page;
    Region region(extent + page);
    ASSERT_NE(region.start, nullptr);
    // The guard page is filled with 0xA5, so any spill past the mapping would change bytes that
    // are compared later.
    memset(region.start + extent, 0xA5, page);
    ASSERT_EQ(map_at(region.start, fd, c.base, c.mapped, c.prot), region.start);
    // A mapping without access cannot be looked at: then the guard page alone.
    uint8_t *seen = c.prot == PROT_NONE ? region.start + extent : region.start;
    // Copies the mapping's host bytes, when readable, plus the guard page, so the check after the
    // access covers both.
    std::vector<uint8_t> page_before(seen, region.start + extent + page);
    State before = state();
    mmsp2_trace_clear();

    uint8_t *at = region.start + c.offset;
    // A read starts at 1, so a read that returned nothing would fail the expectation of 0.
    uint32_t value = 1;
    // Writes use all-ones, which differs from the filled registers and bytes, so any write that
    // took effect would show in the state.
    if (c.width == 16 && c.write)
        console_write16(reinterpret_cast<volatile uint16_t *>(at), 0xFFFF);
    else if (c.width == 16)
        value = console_read16(reinterpret_cast<volatile uint16_t *>(at));
    else if (c.write)
        console_write32(reinterpret_cast<volatile uint32_t *>(at), 0xFFFFFFFF);
    else
        value = console_read32(reinterpret_cast<volatile uint32_t *>(at));

    EXPECT_EQ(mmsp2_violations(), 1u);
    EXPECT_STREQ(mmsp2_last_violation(), c.reason);
    if (!c.write) {
        EXPECT_EQ(value, 0u) << "a read that breaks a rule gives 0";
    }
    // The snapshot taken after the access must equal the one taken before, register for register
    // and byte for byte.
    EXPECT_TRUE(state() == before) << "a register or memory changed";
    EXPECT_TRUE(std::equal(page_before.begin(), page_before.end(), seen))
        << "the mapping's bytes or the page after it changed";
    // A broken rule must not add a trace entry, not even for a register window.
    EXPECT_TRUE(trace().empty());
}

// Violation texts shared by several rows of the table.
constexpr const char *IO_WIDTH = "32-bit access to an I/O register";
constexpr const char *BLITTER_WIDTH = "16-bit access to a blitter register";
constexpr const char *PAST_THE_END = "access past the end of a window";
constexpr const char *READ_ONLY_MAPPING = "write through a read-only mapping";
constexpr const char *NO_ACCESS_MAPPING = "read through a mapping without access";

// Table of accesses that each break one bus rule, with the reason the model must report.
const BadAccess BAD_ACCESSES[] = {
    {"IoWordOverTheDisplayWidth", IO_BASE, IO_SIZE, 0x2814, 32, true, IO_WIDTH},
    {"IoWordAcrossTheDisplaySize", IO_BASE, IO_SIZE, 0x2816, 32, true, IO_WIDTH},
    {"IoWordReadAcrossTheDisplaySize", IO_BASE, IO_SIZE, 0x2816, 32, false, IO_WIDTH},
    {"IoWordAtTheLastHalfword", IO_BASE, IO_SIZE, 0xFFFE, 32, true, IO_WIDTH},
    {"BlitterHalfwordWrite", BLITTER_BASE, BLITTER_SIZE, 0x04, 16, true, BLITTER_WIDTH},
    {"BlitterHalfwordRead", BLITTER_BASE, BLITTER_SIZE, 0x26, 16, false, BLITTER_WIDTH},
    {"BlitterPageJustPastTheRegisters", BLITTER_BASE, BLITTER_SIZE, 0x100, 32, true, PAST_THE_END},
    {"BlitterPageReadFurtherOn", BLITTER_BASE, BLITTER_SIZE, 0x200, 32, false, PAST_THE_END},
    {"BlitterPageLastWord", BLITTER_BASE, BLITTER_SIZE, 0xFFC, 32, true, PAST_THE_END},
    {"VideoHalfwordAtAnOddAddress", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, 0x1001, 16, true,
     "misaligned 16-bit access to memory"},
    {"VideoHalfwordReadAtAnOddAddress", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, 0x1001, 16, false,
     "misaligned 16-bit access to memory"},
    {"VideoWordOnAHalfword", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, 0x1002, 32, true,
     "misaligned 32-bit access to memory"},
    {"VideoWordOverTheLastHalfword", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, VIDEO_MEMORY_SIZE - 2, 32, true,
     PAST_THE_END},
    {"CoprocessorHalfwordAtAnOddAddress", COPROCESSOR_BASE, COPROCESSOR_SIZE, 0x11, 16, true,
     "misaligned 16-bit access to memory"},
    // The console faults on these; the model counts them and lets them have no effect.
    {"IoWriteThroughAReadOnlyMapping", IO_BASE, IO_SIZE, IO_PORT_H_OUTPUT, 16, true, READ_ONLY_MAPPING, PROT_READ},
    {"BlitterStartThroughAReadOnlyMapping", BLITTER_BASE, BLITTER_SIZE, BLIT_STATUS, 32, true, READ_ONLY_MAPPING,
     PROT_READ},
    {"VideoWriteThroughAReadOnlyMapping", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, 0x1000, 16, true, READ_ONLY_MAPPING,
     PROT_READ},
    {"CoprocessorWriteThroughAReadOnlyMapping", COPROCESSOR_BASE, COPROCESSOR_SIZE, 0x10, 32, true,
     READ_ONLY_MAPPING, PROT_READ},
    {"IoWriteThroughAMappingWithoutAccess", IO_BASE, IO_SIZE, IO_PORT_H_OUTPUT, 16, true, READ_ONLY_MAPPING,
     PROT_NONE},
    {"IoReadThroughAMappingWithoutAccess", IO_BASE, IO_SIZE, IO_CLOCK_ENABLE, 16, false, NO_ACCESS_MAPPING,
     PROT_NONE},
    {"BlitterReadThroughAMappingWithoutAccess", BLITTER_BASE, BLITTER_SIZE, 0x24, 32, false, NO_ACCESS_MAPPING,
     PROT_NONE},
    {"VideoReadThroughAMappingWithoutAccess", VIDEO_MEMORY_BASE, VIDEO_MEMORY_SIZE, 0x1000, 16, false,
     NO_ACCESS_MAPPING, PROT_NONE},
};
// The name lambda uses each row's name as the test's suffix, e.g.
// Bus/BadAccessTest.BlitterHalfwordRead/BlitterHalfwordRead.
INSTANTIATE_TEST_SUITE_P(Bus, BadAccessTest, testing::ValuesIn(BAD_ACCESSES),
                         [](const auto &info) { return std::string(info.param.name); });

// The blitter's rule that drops a register write while busy holds for an
// access of the wrong width too.
TEST_F(SeamTest, AHalfwordWriteToABusyBlittersRegisterIsDropped)
{
    int fd = console_open("/dev/mem", O_RDWR);
    auto *blitter = static_cast<volatile uint32_t *>(map(fd, BLITTER_BASE, BLITTER_SIZE));
    ASSERT_NE(blitter, MAP_FAILED);
    // The destination and control registers are written while the blitter is idle, and the start
    // comes after the hold, so the blitter stays busy.
    console_write32(blitter + BLIT_DST_ADDRESS / 4, VIDEO_MEMORY_BASE);
    console_write32(blitter + BLIT_CONTROL / 4, ROP_KEEP);
    mmsp2_blitter_hold(1);
    console_write32(blitter + BLIT_STATUS / 4, STATUS_START);
    // A halfword write to the destination register breaks the width rule, and because the blitter
    // is busy it must also leave the register unchanged.
    console_write16(reinterpret_cast<volatile uint16_t *>(blitter + BLIT_DST_ADDRESS / 4), 0x1234);
    EXPECT_EQ(mmsp2_blitter_peek(BLIT_DST_ADDRESS), VIDEO_MEMORY_BASE);
    EXPECT_EQ(mmsp2_violations(), 1u) << mmsp2_last_violation();
    // Releasing the hold lets the started blit finish rather than staying busy at the end of the
    // test.
    mmsp2_blitter_hold(0);
}

} // namespace
