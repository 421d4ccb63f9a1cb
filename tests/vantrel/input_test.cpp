// input_test.cpp - button flags, the direction modes and the 16 ms poll window.

#include "fault.h"
#include "sdl_fixture.h"
#include "vantrel.h"
#include "wrap_input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Outputs = std::array<int, 8>;

// The outputs in ring order: index k belongs to direction button k.
Outputs outputs()
{
    return {input_dir_up,   input_dir_up_left,    input_dir_left,  input_dir_down_left,
            input_dir_down, input_dir_down_right, input_dir_right, input_dir_up_right};
}

void set_outputs(const Outputs &v)
{
    input_dir_up = v[0];
    input_dir_up_left = v[1];
    input_dir_left = v[2];
    input_dir_down_left = v[3];
    input_dir_down = v[4];
    input_dir_down_right = v[5];
    input_dir_right = v[6];
    input_dir_up_right = v[7];
}

// Holds exactly the direction buttons whose bits are set in `held`.
void hold_directions(unsigned held)
{
    for (int k = 0; k < 8; ++k)
        input_buttons[k] = (held >> k) & 1;
}

// The ring rules, written out on their own: what output k becomes in `mode`
// with the direction buttons `held` (bit k = button k), or `before` where the
// mode does not write it.
int expected_output(int mode, unsigned held, int k, int before)
{
    auto b = [held](int n) { return int((held >> ((n + 8) % 8)) & 1); };
    bool diagonal = k & 1;
    int alone = b(k) && !b(k - 1) && !b(k + 1);
    switch (mode) {
    case 1: return b(k);
    case 2: return diagonal ? alone : b(k);
    case 3: return diagonal ? b(k) : alone;
    case 4: return alone;
    case 5: return diagonal ? before : (b(k) || (b(k + 1) && !b(k + 2)));
    case 6: return diagonal ? before : ((b(k) && !b(k + 1)) || b(k - 1));
    default: return before;
    }
}

class DirectionTable : public testing::TestWithParam<int> {};

TEST_P(DirectionTable, AllCombinationsMatchTheRingRules)
{
    int mode = GetParam();
    for (unsigned held = 0; held < 256; ++held) {
        // Values left by an earlier mode 1 with the opposite buttons, so that
        // cells the mode does not write are seen to keep them.
        hold_directions(~held & 0xFF);
        input_apply_direction_mode(1);
        Outputs before = outputs();

        hold_directions(held);
        input_apply_direction_mode(mode);
        Outputs got = outputs();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(got[k], expected_output(mode, held, k, before[k]))
                << "mode " << mode << ", held 0x" << std::hex << held << std::dec << ", output " << k;
    }
}

std::string mode_name(const testing::TestParamInfo<int> &info)
{
    return info.param < 0 ? "ModeMinus" + std::to_string(-info.param) : "Mode" + std::to_string(info.param);
}

// 257 and -255 have a low byte of 1: the mode is compared as a whole int.
INSTANTIATE_TEST_SUITE_P(Modes, DirectionTable, testing::Values(1, 2, 3, 4, 5, 6, 0, 7, 257, -255), mode_name);

// The Part's own examples, independent of the rules above. -1 marks an output
// that the mode leaves as it was (these start at 1).
struct Example {
    const char *name;
    unsigned held;
    int mode;
    Outputs want;  // up, up-left, left, down-left, down, down-right, right, up-right
};

const Example kExamples[] = {
    {"UpAndUpLeftMode1", 0x03, 1, {1, 1, 0, 0, 0, 0, 0, 0}},
    {"UpAndUpLeftMode2", 0x03, 2, {1, 0, 0, 0, 0, 0, 0, 0}},
    {"UpAndUpLeftMode3", 0x03, 3, {0, 1, 0, 0, 0, 0, 0, 0}},
    {"UpAndUpLeftMode4", 0x03, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"UpAndUpLeftMode5", 0x03, 5, {1, -1, 0, -1, 0, -1, 0, -1}},
    {"UpAndUpLeftMode6", 0x03, 6, {0, -1, 1, -1, 0, -1, 0, -1}},
    {"UpLeftAloneMode5", 0x02, 5, {1, -1, 0, -1, 0, -1, 0, -1}},
    {"UpRightAloneMode5", 0x80, 5, {0, -1, 0, -1, 0, -1, 1, -1}},
    {"DownRightAloneMode5", 0x20, 5, {0, -1, 0, -1, 1, -1, 0, -1}},
    {"DownLeftAloneMode5", 0x08, 5, {0, -1, 1, -1, 0, -1, 0, -1}},
    {"UpLeftAloneMode6", 0x02, 6, {0, -1, 1, -1, 0, -1, 0, -1}},
    {"UpRightAloneMode6", 0x80, 6, {1, -1, 0, -1, 0, -1, 0, -1}},
    {"DownRightAloneMode6", 0x20, 6, {0, -1, 0, -1, 0, -1, 1, -1}},
    {"DownLeftAloneMode6", 0x08, 6, {0, -1, 0, -1, 1, -1, 0, -1}},
    {"DownLeftAloneMode2", 0x08, 2, {0, 0, 0, 1, 0, 0, 0, 0}},
    {"DownLeftAloneMode4", 0x08, 4, {0, 0, 0, 1, 0, 0, 0, 0}},
};

void PrintTo(const Example &ex, std::ostream *os)
{
    *os << ex.name;
}

class DirectionExample : public testing::TestWithParam<Example> {};

TEST_P(DirectionExample, Outputs)
{
    const Example &ex = GetParam();
    set_outputs({1, 1, 1, 1, 1, 1, 1, 1});
    hold_directions(ex.held);
    input_apply_direction_mode(ex.mode);
    Outputs want = ex.want;
    for (int &v : want)
        if (v == -1)
            v = 1;
    EXPECT_EQ(outputs(), want);
}

INSTANTIATE_TEST_SUITE_P(Part, DirectionExample, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example> &info) { return info.param.name; });

// ---- Flags and events ------------------------------------------------------

class InputTest : public SdlTest {
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        fake_clock::set(1000);
        input_reset();
    }

    static void push(Uint8 type, Uint8 button, Uint8 which = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.jbutton.which = which;
        event.jbutton.button = button;
        event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    static void press(Uint8 button, Uint8 which = 0) { push(SDL_JOYBUTTONDOWN, button, which); }
    static void release(Uint8 button, Uint8 which = 0) { push(SDL_JOYBUTTONUP, button, which); }

    static int queued()
    {
        SDL_Event events[128];
        SDL_PumpEvents();
        return SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_ALLEVENTS);
    }

    static std::vector<int> flags() { return std::vector<int>(input_buttons, input_buttons + 19); }

    static std::vector<int> flags_with(std::initializer_list<int> pressed)
    {
        std::vector<int> v(19, 0);
        for (int b : pressed)
            v[b] = 1;
        return v;
    }
};

TEST_F(InputTest, SettersTouchOnlyButtons0To18)
{
    input_button_down(0);
    input_button_down(18);
    input_button_down(19);
    input_button_down(255);
    EXPECT_EQ(flags(), flags_with({0, 18}));
    EXPECT_EQ(outputs(), Outputs{});  // the outputs wait for the next poll

    input_button_up(18);
    input_button_up(200);
    EXPECT_EQ(flags(), flags_with({0}));
}

TEST_F(InputTest, PollAppliesEventsInQueueOrder)
{
    press(4);
    release(4);    // a tap between two polls is not seen
    press(9);
    release(9);
    press(9);      // the last event of a button wins
    press(12, 1);  // any joystick index counts
    press(13, 7);
    press(19);     // beyond the console's buttons
    press(255);
    input_poll_events();
    EXPECT_EQ(flags(), flags_with({9, 12, 13}));
    EXPECT_EQ(queued(), 0);
}

TEST_F(InputTest, EventTypeAloneSaysPressedOrReleased)
{
    SDL_Event event{};
    event.type = SDL_JOYBUTTONDOWN;
    event.jbutton.button = 5;
    event.jbutton.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
    input_poll_events();
    EXPECT_EQ(flags(), flags_with({5}));
}

TEST_F(InputTest, OtherEventsAreConsumed)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 0);
    SDL_Event axis{};
    axis.type = SDL_JOYAXISMOTION;
    axis.jaxis.value = 32000;
    ASSERT_EQ(SDL_PushEvent(&axis), 0);
    press(2);

    input_poll_events();
    EXPECT_EQ(queued(), 0);
    EXPECT_FALSE(SDL_QuitRequested());
    EXPECT_EQ(flags(), flags_with({2}));
}

TEST_F(InputTest, ResetClearsStateButKeepsTheQueue)
{
    input_button_down(3);
    input_button_down(17);
    set_outputs({1, 1, 1, 1, 1, 1, 1, 1});
    press(6);
    fake_clock::set(2000);
    input_reset();
    EXPECT_EQ(flags(), flags_with({}));
    EXPECT_EQ(outputs(), Outputs{});
    EXPECT_EQ(queued(), 1);

    fake_clock::set(2016);
    input_update(1);
    EXPECT_EQ(flags(), flags_with({6}));
    EXPECT_EQ(input_dir_right, 1);
}

// ---- The poll window -------------------------------------------------------

TEST_F(InputTest, WindowCountsFromTheSecondReadingOfThePoll)
{
    press(0);
    press(1);
    // The poll reads the clock at 1016 and ends at 1026.
    fake_clock::script({1016, 1026});
    input_update(1);
    EXPECT_EQ(flags(), flags_with({0, 1}));
    EXPECT_EQ(outputs(), (Outputs{1, 1, 0, 0, 0, 0, 0, 0}));

    // 15 ms after the end: nothing, even with an event waiting and another mode.
    release(0);
    fake_clock::set(1041);
    unsigned long reads = fake_clock::reads();
    input_update(3);
    EXPECT_EQ(fake_clock::reads() - reads, 1u);  // one reading, nothing else
    EXPECT_EQ(flags(), flags_with({0, 1}));
    EXPECT_EQ(outputs(), (Outputs{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(queued(), 1);

    // 16 ms after the end: the queue is drained and the mode applied.
    fake_clock::set(1042);
    input_update(3);
    EXPECT_EQ(flags(), flags_with({1}));
    EXPECT_EQ(outputs(), (Outputs{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(queued(), 0);
}

TEST_F(InputTest, FirstUpdateWithin15MsOfResetDoesNothing)
{
    press(8);
    fake_clock::set(1015);
    input_update(2);
    EXPECT_EQ(flags(), flags_with({}));
    EXPECT_EQ(queued(), 1);

    fake_clock::set(1016);
    input_update(2);
    EXPECT_EQ(flags(), flags_with({8}));
}

TEST_F(InputTest, WindowHoldsAcrossTheWrapOfTheTicks)
{
    fake_clock::set(0xFFFFFFF8u);
    input_reset();
    press(10);
    for (Uint32 now : {0xFFFFFFFFu, 0u, 7u}) {  // 7, 8 and 15 ms later
        fake_clock::set(now);
        input_update(2);
        EXPECT_EQ(flags(), flags_with({})) << "at " << now;
    }
    fake_clock::set(8);  // 16 ms later
    input_update(2);
    EXPECT_EQ(flags(), flags_with({10}));

    // A poll that ends past the wrap counts its window from there.
    release(10);
    fake_clock::set(23);
    input_update(2);
    EXPECT_EQ(flags(), flags_with({10}));
    fake_clock::set(24);
    input_update(2);
    EXPECT_EQ(flags(), flags_with({}));
}

TEST_F(InputTest, PollInAModeOutsideTheTableKeepsTheOutputs)
{
    set_outputs({0, 1, 0, 1, 0, 1, 0, 1});
    press(0);
    press(14);
    fake_clock::set(1016);
    input_update(7);
    EXPECT_EQ(flags(), flags_with({0, 14}));
    EXPECT_EQ(outputs(), (Outputs{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(InputTest, Mode1ThenMode5KeepsTheDiagonals)
{
    press(1);
    press(5);
    fake_clock::set(1016);
    input_update(1);
    EXPECT_EQ(outputs(), (Outputs{0, 1, 0, 0, 0, 1, 0, 0}));

    release(1);
    release(5);
    fake_clock::set(1032);
    input_update(5);
    EXPECT_EQ(flags(), flags_with({}));
    EXPECT_EQ(outputs(), (Outputs{0, 1, 0, 0, 0, 1, 0, 0}));
}

} // namespace
