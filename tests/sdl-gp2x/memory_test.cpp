// memory_test.cpp - the GP2X video memory allocator, reached through SDL's
// surface calls after a hardware mode set; the bucket list is read through
// the driver's private record.
#include "driver_fixture.h"

#include <dlfcn.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace mmsp2;

namespace {

// Releases of the screen surface (hwdata the screen bucket) seen through the device's FreeHWSurface slot.
struct ScreenRelease {
    SDL_Surface *surface;
    bool cleared;    // hwdata and pixels null afterwards
    int mem_left;    // after the release
};
// Filled by the GP2X_FreeHWSurface wrapper below. It lives for the whole process, so a test that
// reads it clears it first.
std::vector<ScreenRelease> screen_releases;

} // namespace

// The slot holds the exported GP2X_FreeHWSurface, so this definition takes its
// place and passes every call on.
extern "C" void GP2X_FreeHWSurface(SDL_VideoDevice *device, SDL_Surface *surface)
{
    using Release = void (*)(SDL_VideoDevice *, SDL_Surface *);
    // dlsym with RTLD_NEXT skips this definition and finds the next GP2X_FreeHWSurface in load
    // order; being static, the lookup runs once, on the first release.
    static auto real = reinterpret_cast<Release>(dlsym(RTLD_NEXT, "GP2X_FreeHWSurface"));
    // Whether the surface is the screen has to be read before the real release, because the
    // release clears hwdata, and the comparison would then never match.
    bool screen = surface->hwdata == &device->hidden->screen_bucket;
    real(device, surface);
    if (screen)
        screen_releases.push_back({surface, !surface->hwdata && !surface->pixels,
                                   device->hidden->mem_left});
}

namespace {

// One bucket after the screen bucket: offset from free_start, size, in use.
struct Block {
    // Byte offset of the bucket's base from free_start, so the first block after the screen bucket
    // has offset 0 whatever the memory's address.
    long offset;
    long size;
    int used;
    bool operator==(const Block &o) const
    {
        return offset == o.offset && size == o.size && used == o.used;
    }
};

// gtest prints a Block as "{0, 8192, free}" or "{0, 8192, used}" in failure messages.
void PrintTo(const Block &b, std::ostream *os)
{
    *os << "{" << b.offset << ", " << b.size << (b.used ? ", used}" : ", free}");
}

// Free video memory behind a double-buffered 320x240 and 1024x768 screen.
constexpr long FREE_320 = 0x500000 - 2 * 153600;
// Same sum for 1024x768: 1024*2*768 = 1572864 a page, two pages make 3145728, and 5242880 -
// 3145728 = 2097152.
constexpr long FREE_1024 = 2097152;

// Walks the list from the bucket after the screen bucket to the null end. The screen bucket itself
// is never part of the result.
std::vector<Block> blocks()
{
    SDL_PrivateVideoData *hw = gp2x_hw();
    std::vector<Block> list;
    for (GP2X_VideoBucket *b = hw->screen_bucket.next; b; b = b->next)
        list.push_back({b->base - hw->free_start, static_cast<long>(b->size), b->used});
    return list;
}

// The list and the free count, to compare before and after a step.
struct Snapshot {
    std::vector<Block> list;
    int mem_left;
    bool operator==(const Snapshot &o) const { return list == o.list && mem_left == o.mem_left; }
};

Snapshot snapshot()
{
    return {blocks(), gp2x_hw()->mem_left};
}

// GP2X_CheckBuckets gives null when the list is sound and otherwise a message naming the broken
// rule, which is printed on failure.
void expect_invariants()
{
    const char *broken = GP2X_CheckBuckets(gp2x_device());
    EXPECT_EQ(broken, nullptr) << broken;
}

// Surfaces made through create() are kept in `live`, so that a failed assertion part-way through a
// test still frees them before the video shuts down.
class AllocatorTest : public DriverTest {
protected:
    void start(int w, int h)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(w, h, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr) << SDL_GetError();
    }

    SDL_Surface *create(int w, int h)
    {
        // A refused hardware request still returns a surface, in system memory, as the tests below
        // expect; null means SDL itself failed.
        SDL_Surface *s = SDL_CreateRGBSurface(SDL_HWSURFACE, w, h, 16, 0, 0, 0, 0);
        if (s)
            live.push_back(s);
        return s;
    }

    void destroy(SDL_Surface *s)
    {
        // Only the first matching entry is dropped from `live`, so TearDown cannot free this
        // surface a second time.
        for (size_t i = 0; i < live.size(); i++) {
            if (live[i] == s) {
                live.erase(live.begin() + static_cast<long>(i));
                break;
            }
        }
        SDL_FreeSurface(s);
    }

    void TearDown() override
    {
        // Surfaces go before the video memory they may lie in.
        for (SDL_Surface *s : live)
            SDL_FreeSurface(s);
        live.clear();
        DriverTest::TearDown();
    }

    std::vector<SDL_Surface *> live;
};

// ---- The Part's cases, as scripted steps -----------------------------------------

enum Op {
    ALLOC,   // SDL_CreateRGBSurface(SDL_HWSURFACE, w, h); `error` when it is refused
    FREE,    // SDL_FreeSurface
    RELEASE, // the driver's FreeHWSurface alone, as SDL would call it
    STALE,   // FreeHWSurface of a surface whose hwdata is the bucket `id` had
};

// `id` names one surface across a scenario's steps. w and h matter only to ALLOC, and `error` is
// the SDL error text expected when the request is refused.
struct Step {
    Op op;
    char id;
    int w = 0, h = 0;
    const char *error = nullptr;
};

struct Scenario {
    const char *name;
    int mode_w, mode_h;
    std::vector<Step> steps;
    std::vector<Block> want; // the list after the screen bucket at the end
};

class AllocatorCaseTest : public AllocatorTest, public testing::WithParamInterface<Scenario> {};

TEST_P(AllocatorCaseTest, EndsWithTheExpectedList)
{
    const Scenario &c = GetParam();
    start(c.mode_w, c.mode_h);
    SDL_VideoDevice *device = gp2x_device();
    // `buckets` keeps each surface's bucket pointer even after the surface is freed, which is what
    // a STALE step hands back to the driver.
    std::map<char, SDL_Surface *> surfaces;
    std::map<char, GP2X_VideoBucket *> buckets;

    for (const Step &step : c.steps) {
        // The op is printed as its enum number, for example "step 1 a" for a FREE of 'a'.
        SCOPED_TRACE(testing::Message() << "step " << step.op << " " << step.id);
        switch (step.op) {
        case ALLOC: {
            Snapshot before = snapshot();
            SDL_Surface *s = create(step.w, step.h);
            ASSERT_NE(s, nullptr) << SDL_GetError();
            surfaces[step.id] = s;
            // A refused request must leave a system-memory surface, no hwdata, and the list and
            // free count exactly as before.
            if (step.error) {
                EXPECT_STREQ(SDL_GetError(), step.error);
                EXPECT_EQ(s->flags & SDL_HWSURFACE, 0u);
                EXPECT_EQ(s->hwdata, nullptr);
                EXPECT_EQ(snapshot(), before);
            } else {
                EXPECT_EQ(s->flags & SDL_HWSURFACE, SDL_HWSURFACE);
                ASSERT_NE(s->hwdata, nullptr);
                // A placed surface draws straight into its bucket: pixels is the bucket's base.
                EXPECT_EQ(s->pixels, s->hwdata->base);
                EXPECT_EQ(s->hwdata->used, 1);
                buckets[step.id] = s->hwdata;
            }
            break;
        }
        case FREE:
            // The `buckets` entry is kept, so that a later STALE step can still reach the bucket.
            destroy(surfaces[step.id]);
            surfaces.erase(step.id);
            break;
        case RELEASE: {
            SDL_Surface *s = surfaces[step.id];
            // The driver is called on its own, without SDL freeing the surface; the surface stays
            // in `live`, so TearDown still frees it.
            device->FreeHWSurface(device, s);
            EXPECT_EQ(s->hwdata, nullptr);
            EXPECT_EQ(s->pixels, nullptr);
            break;
        }
        case STALE: {
            Snapshot before = snapshot();
            // A zeroed stand-alone surface carries the bucket pointer. The driver must clear both
            // fields yet change neither the list nor the free count.
            SDL_Surface fake = {};
            fake.hwdata = buckets[step.id];
            fake.pixels = fake.hwdata->base;
            device->FreeHWSurface(device, &fake);
            EXPECT_EQ(fake.hwdata, nullptr);
            EXPECT_EQ(fake.pixels, nullptr);
            EXPECT_EQ(snapshot(), before);
            break;
        }
        }
        // The list is checked after every step, not only at the end, so the failing step shows in
        // the trace.
        expect_invariants();
    }
    EXPECT_EQ(blocks(), c.want);
}

// Worked sizes at 2 bytes a pixel. LargerThanMemLeft asks 4096*2*700 = 5734400 > 4935680. In
// FragmentedFreeSpace, three 51200-byte blocks and y's 2048*949 = 1943552 fill the 2097152
// exactly; c needs 512*120 = 61440. 64x64 is 8192 bytes, and 64x65 is 8320, which passes over the
// 8192 hole. A zero size still takes a zero-length used bucket at offset 0, unless no free bucket
// is left.
const Scenario SCENARIOS[] = {
    {"LargerThanMemLeft", 320, 240,
     {{ALLOC, 'a', 4096, 700, "Not enough video memory"}},
     {{0, FREE_320, 0}}},
    // 100 KB free in two 50 KB holes: 60 KB fits neither.
    {"FragmentedFreeSpace", 1024, 768,
     {{ALLOC, 'a', 256, 100}, {ALLOC, 'x', 256, 100}, {ALLOC, 'b', 256, 100},
      {ALLOC, 'y', 1024, 949}, {FREE, 'a'}, {FREE, 'b'},
      {ALLOC, 'c', 256, 120, "Video memory too fragmented"}},
     {{0, 51200, 0}, {51200, 51200, 1}, {102400, 51200, 0}, {153600, 1943552, 1}}},
    {"ExactFitOfTheLastBucket", 1024, 768,
     {{ALLOC, 'a', 1024, 1024}},
     {{0, FREE_1024, 1}}},
    {"ExactFitOfAHole", 320, 240,
     {{ALLOC, 'a', 256, 100}, {ALLOC, 'x', 256, 100}, {FREE, 'a'}, {ALLOC, 'c', 256, 100}},
     {{0, 51200, 1}, {51200, 51200, 1}, {102400, FREE_320 - 102400, 0}}},
    // Lines of 6 bytes grow to 8.
    {"ThreeByTenAtSixteenBits", 320, 240,
     {{ALLOC, 'a', 3, 10}},
     {{0, 80, 1}, {80, FREE_320 - 80, 0}}},
    {"ZeroWidth", 320, 240,
     {{ALLOC, 'a', 0, 10}},
     {{0, 0, 1}, {0, FREE_320, 0}}},
    {"ZeroHeight", 320, 240,
     {{ALLOC, 'a', 10, 0}},
     {{0, 0, 1}, {0, FREE_320, 0}}},
    {"ZeroSizeWithoutAFreeBucket", 1024, 768,
     {{ALLOC, 'a', 1024, 1024}, {ALLOC, 'z', 0, 10, "Video memory too fragmented"}},
     {{0, FREE_1024, 1}}},
    {"FreeBothNeighboursThenTheMiddle", 320, 240,
     {{ALLOC, 'a', 64, 64}, {ALLOC, 'b', 64, 64}, {ALLOC, 'c', 64, 64},
      {FREE, 'a'}, {FREE, 'c'}, {FREE, 'b'}},
     {{0, FREE_320, 0}}},
    {"ReleaseTwice", 320, 240,
     {{ALLOC, 'a', 64, 64}, {ALLOC, 'b', 64, 64}, {RELEASE, 'a'}, {RELEASE, 'a'}},
     {{0, 8192, 0}, {8192, 8192, 1}, {16384, FREE_320 - 16384, 0}}},
    {"ReleaseOfAFreeBucket", 320, 240,
     {{ALLOC, 'a', 64, 64}, {ALLOC, 'b', 64, 64}, {FREE, 'a'}, {STALE, 'a'}},
     {{0, 8192, 0}, {8192, 8192, 1}, {16384, FREE_320 - 16384, 0}}},
    {"NextRequestTakesTheLowestHole", 320, 240,
     {{ALLOC, 'a', 64, 64}, {ALLOC, 'b', 64, 64}, {ALLOC, 'c', 64, 64}, {ALLOC, 'd', 64, 64},
      {FREE, 'a'}, {FREE, 'c'}, {ALLOC, 'e', 64, 64}},
     {{0, 8192, 1}, {8192, 8192, 1}, {16384, 8192, 0}, {24576, 8192, 1},
      {32768, FREE_320 - 32768, 0}}},
    {"TooSmallHoleIsPassedOver", 320, 240,
     {{ALLOC, 'a', 64, 64}, {ALLOC, 'b', 64, 64}, {FREE, 'a'}, {ALLOC, 'e', 64, 65}},
     {{0, 8192, 0}, {8192, 8192, 1}, {16384, 8320, 1}, {24704, FREE_320 - 24704, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, AllocatorCaseTest, testing::ValuesIn(SCENARIOS),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Through SDL -------------------------------------------------------------------

TEST_F(AllocatorTest, RefusedSurfaceLivesInSystemMemory)
{
    start(320, 240);
    SDL_Surface *s = create(4096, 700);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(SDL_GetError(), "Not enough video memory");
    EXPECT_EQ(s->flags & SDL_HWSURFACE, 0u);
    EXPECT_EQ(s->hwdata, nullptr);
    ASSERT_NE(s->pixels, nullptr);
    Uint8 *p = static_cast<Uint8 *>(s->pixels);
    SDL_PrivateVideoData *hw = gp2x_hw();
    // The fallback picture must lie outside the whole video memory range, not merely outside the
    // buckets.
    EXPECT_TRUE(p < hw->vmem || p >= hw->vmem + VIDEO_MEMORY_SIZE);
    EXPECT_EQ(gp2x_hw()->mem_left, FREE_320);
}

TEST_F(AllocatorTest, DisplayFormatPlacesTheCopyInVideoMemory)
{
    start(320, 240);
    // A 32-bit image converted to the 16-bit display format gives lines of 40*2 = 80 bytes, 2400
    // bytes in all, placed at the start of free memory.
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 30, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(image, nullptr);
    SDL_Surface *copy = SDL_DisplayFormat(image);
    SDL_FreeSurface(image);
    ASSERT_NE(copy, nullptr) << SDL_GetError();
    live.push_back(copy);
    EXPECT_EQ(copy->flags & SDL_HWSURFACE, SDL_HWSURFACE);
    ASSERT_NE(copy->hwdata, nullptr);
    EXPECT_EQ(copy->pixels, gp2x_hw()->free_start);
    EXPECT_EQ(blocks(), (std::vector<Block>{{0, 2400, 1}, {2400, FREE_320 - 2400, 0}}));
    destroy(copy);
    // Freeing the copy merges it back with the free remainder into one block.
    EXPECT_EQ(blocks(), (std::vector<Block>{{0, FREE_320, 0}}));
}

TEST_F(AllocatorTest, SplitWithoutARecordChangesNothing)
{
    start(320, 240);
    Snapshot before = snapshot();
    // With gp2x_fail_records(1), a 64x64 request, which would have to split the single free block,
    // ends in "Out of memory" with the list and count untouched.
    gp2x_fail_records(1);
    SDL_Surface *s = create(64, 64);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(SDL_GetError(), "Out of memory");
    EXPECT_EQ(s->flags & SDL_HWSURFACE, 0u);
    EXPECT_EQ(snapshot(), before);
}

// Sizes that SDL's int width and height can give but no video memory holds;
// the block size must not wrap round to one that fits.
struct HugeCase {
    const char *name;
    int w, h;
};

void PrintTo(const HugeCase &c, std::ostream *os) { *os << c.name; }

class HugeSurfaceTest : public AllocatorTest, public testing::WithParamInterface<HugeCase> {};

TEST_P(HugeSurfaceTest, IsRefusedWithTheListUnchanged)
{
    start(320, 240);
    // The driver is given the surface as SDL would give it, its size set.
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(s, nullptr);
    void *pixels = s->pixels;
    s->w = GetParam().w;
    s->h = GetParam().h;
    Snapshot before = snapshot();
    SDL_ClearError();
    EXPECT_EQ(gp2x_device()->AllocHWSurface(gp2x_device(), s), -1);
    EXPECT_STREQ(SDL_GetError(), "Not enough video memory");
    EXPECT_EQ(s->hwdata, nullptr);
    EXPECT_EQ(s->pixels, pixels);
    EXPECT_EQ(snapshot(), before);
    // The sizes are put back so that SDL_FreeSurface frees the surface it actually made.
    s->w = s->h = 8;
    SDL_FreeSurface(s);
}

// 0x40000000*2 is 2^31 bytes a line; 65536*2*65536 is 2^33; 2048*2*1281 = 5246976, which is 4096
// bytes over 0x500000.
const HugeCase HUGE_SURFACES[] = {
    {"Lines2To31BytesLong", 0x40000000, 4}, // 2^31 bytes a line
    {"Size2To33Bytes", 65536, 65536},
    {"NegativeWidthAndHeight", -8, -8},
    {"NegativeHeight", 8, -1},
    {"JustOverVideoMemory", 2048, 1281}, // 4096 bytes a line: 5 MB + 4 KB
};
INSTANTIATE_TEST_SUITE_P(Sizes, HugeSurfaceTest, testing::ValuesIn(HUGE_SURFACES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AllocatorTest, AllocationClearsTheBlocksDirtyFlag)
{
    start(320, 240);
    // Marks the free block dirty beforehand; after the split, both the new block and the remainder
    // after it must read 0.
    gp2x_hw()->screen_bucket.next->dirty = 1;
    SDL_Surface *s = create(64, 64);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->hwdata, nullptr);
    EXPECT_EQ(s->hwdata->dirty, 0);
    EXPECT_EQ(s->hwdata->next->dirty, 0);
}

TEST_F(AllocatorTest, ScreenIsReleasedThroughTheAllocatorAtQuit)
{
    start(320, 240);
    SDL_Surface *screen = gp2x_device()->screen;
    // Drops releases recorded by earlier tests in this process.
    screen_releases.clear();
    SDL_Quit();
    ASSERT_EQ(screen_releases.size(), 1u);
    EXPECT_EQ(screen_releases[0].surface, screen);
    EXPECT_TRUE(screen_releases[0].cleared);
    // After the release the free count is FREE_320 + 153600, one 320x240 page more than before.
    EXPECT_EQ(screen_releases[0].mem_left, FREE_320 + 153600);
}

// ---- The invariant check itself -----------------------------------------------------

struct Corruption {
    const char *name;
    void (*apply)(SDL_PrivateVideoData *hw);
};

class CheckBucketsTest : public AllocatorTest, public testing::WithParamInterface<Corruption> {};

TEST_P(CheckBucketsTest, FindsTheBrokenInvariant)
{
    start(320, 240);
    ASSERT_NE(create(64, 64), nullptr); // screen, this block, the free rest
    SDL_PrivateVideoData *hw = gp2x_hw();
    ASSERT_EQ(GP2X_CheckBuckets(gp2x_device()), nullptr);
    // Each corruption is undone, so that the teardown releases a sound list.
    Snapshot before = snapshot();
    // The whole record, links included, is copied, so putting it back undoes any of the field
    // changes below.
    GP2X_VideoBucket saved = *hw->screen_bucket.next;
    int mem_left = hw->mem_left;
    GetParam().apply(hw);
    EXPECT_NE(GP2X_CheckBuckets(gp2x_device()), nullptr);
    *hw->screen_bucket.next = saved;
    hw->mem_left = mem_left;
    EXPECT_EQ(snapshot(), before);
}

// MemLeftOff puts the count 4 below the free sizes. Gap leaves 4 unowned bytes after the screen
// bucket. Unaligned leaves a size of 8190, not a multiple of 4. FreeNeighbours makes two free
// blocks adjacent, raising the count to match. BrokenBackLink nulls a prev pointer.
const Corruption CORRUPTIONS[] = {
    {"MemLeftOff", [](SDL_PrivateVideoData *hw) { hw->mem_left -= 4; }},
    {"Gap", [](SDL_PrivateVideoData *hw) { hw->screen_bucket.next->base += 4; hw->screen_bucket.next->size -= 4; }},
    {"Unaligned", [](SDL_PrivateVideoData *hw) { hw->screen_bucket.next->size -= 2; }},
    {"FreeNeighbours", [](SDL_PrivateVideoData *hw) {
         hw->screen_bucket.next->used = 0;
         hw->mem_left += static_cast<int>(hw->screen_bucket.next->size);
     }},
    {"BrokenBackLink", [](SDL_PrivateVideoData *hw) { hw->screen_bucket.next->prev = nullptr; }},
};
INSTANTIATE_TEST_SUITE_P(Corruptions, CheckBucketsTest, testing::ValuesIn(CORRUPTIONS),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Randomised run --------------------------------------------------------------------

// Where first fit puts `size` bytes in a snapshot: the offset, or the error.
struct Placement {
    long offset;
    const char *error;
};

// Model of the allocator. The free count is tested first, so a request over it reports "Not
// enough" before any hole is looked at; otherwise the lowest free block that is large enough wins.
// For example, 61440 bytes with 102400 free in two 51200 holes gives "too fragmented".
Placement first_fit(const Snapshot &s, long size)
{
    if (size > s.mem_left)
        return {-1, "Not enough video memory"};
    for (const Block &b : s.list) {
        if (!b.used && b.size >= size)
            return {b.offset, nullptr};
    }
    return {-1, "Video memory too fragmented"};
}

TEST_F(AllocatorTest, RandomAllocationsAndReleasesKeepTheList)
{
    start(320, 240);
    // A fixed seed makes every run take the same 3000 steps, so a failing step number can be
    // replayed.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> width(0, 700), height(0, 300), percent(0, 99);
    int placed = 0, refused = 0, failed_splits = 0;

    for (int step = 0; step < 3000; step++) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // An allocation is forced while nothing is live, and otherwise chosen 55 times in 100.
        if (live.empty() || percent(random) < 55) {
            int w = width(random), h = height(random);
            // Lines of 2w bytes rounded up to a multiple of 4, times h. For example, w=3 gives
            // (6+3)&~3 = 8 bytes, so 3x10 takes 80.
            long size = ((2L * w + 3) & ~3L) * h;
            Snapshot before = snapshot();
            Placement want = first_fit(before, size);
            bool fail_split = percent(random) < 10;
            if (fail_split)
                gp2x_fail_records(1);
            SDL_Surface *s = create(w, h);
            // Disarmed after every create, so an arming the allocation never needed does not carry
            // into the next step.
            gp2x_fail_records(0);
            ASSERT_NE(s, nullptr);
            // A split is needed only when the chosen free block is larger than the request; an
            // exact fit takes the block whole and is placed even with the failure armed.
            bool split = want.error == nullptr && [&] {
                for (const Block &b : before.list)
                    if (b.offset == want.offset && !b.used)
                        return b.size > size;
                return false;
            }();
            if (want.error) {
                EXPECT_STREQ(SDL_GetError(), want.error);
                EXPECT_EQ(s->hwdata, nullptr);
                EXPECT_EQ(snapshot(), before);
                refused++;
            } else if (fail_split && split) {
                EXPECT_STREQ(SDL_GetError(), "Out of memory");
                EXPECT_EQ(s->flags & SDL_HWSURFACE, 0u);
                EXPECT_EQ(snapshot(), before);
                failed_splits++;
            } else {
                ASSERT_NE(s->hwdata, nullptr);
                // The placement must match first_fit's offset, and the bucket must be exactly the
                // rounded size.
                EXPECT_EQ(static_cast<Uint8 *>(s->pixels) - gp2x_hw()->free_start, want.offset);
                EXPECT_EQ(s->hwdata->size, static_cast<Uint32>(size));
                placed++;
            }
        } else {
            // Destroys one live surface picked at random, so frees come in any order and exercise
            // merging on either side.
            std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
            destroy(live[pick(random)]);
        }
        const char *broken = GP2X_CheckBuckets(gp2x_device());
        // ASSERT stops the run at the first step that breaks the list, rather than cascading
        // failures.
        ASSERT_EQ(broken, nullptr) << broken;
    }
    // The run must have reached every path.
    EXPECT_GT(placed, 500);
    EXPECT_GT(refused, 20);
    EXPECT_GT(failed_splits, 20);
}

} // namespace
