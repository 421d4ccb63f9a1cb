// joystick_test.cpp - the GP2X joystick driver on the system's SDL and the
// console model, through SDL's public joystick and event calls.

#include "capture.h"
#include "joystick_fixture.h"
#include "mmsp2_model.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <dirent.h>
#include <limits.h>
#include <stdint.h>
#include <unistd.h>

#include <ostream>
#include <string>

extern "C" {
#include "SDL_sysjoystick.h"
}

namespace {

// The button events in SDL's queue, oldest first, taken without pumping:
// "down 4, up 8". Any other event is named by its type.
std::string take_events()
{
    std::string out;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
        if (!out.empty())
            out += ", ";
        if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
            const SDL_JoyButtonEvent &b = event.jbutton;
            bool down = event.type == SDL_JOYBUTTONDOWN;
            out += (down ? "down " : "up ") + std::to_string(b.button);
            // The type and the state must agree, and the index is joystick 0's.
            if (b.state != (down ? SDL_PRESSED : SDL_RELEASED) || b.which != 0)
                out += "(state " + std::to_string(b.state) + " which " + std::to_string(b.which) + ")";
        } else {
            out += "type " + std::to_string(event.type);
        }
    }
    return out;
}

// One driver update with the model giving `word`; the events it posted.
std::string update_with(uint32_t word)
{
    mmsp2_set_buttons(word);
    SDL_JoystickUpdate();
    return take_events();
}

// Descriptors of this process open on the model's /dev/GPIO (the model holds
// one of its own).
int gpio_descriptors()
{
    int n = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (struct dirent *entry = readdir(dir)) {
        char link[PATH_MAX];
        std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t len = readlink(path.c_str(), link, sizeof link - 1);
        if (len > 0 && std::string(link, size_t(len)).find("/dev/GPIO") != std::string::npos)
            ++n;
    }
    closedir(dir);
    return n;
}

// SDL with its event queue and the joystick subsystem.
class JoystickTest : public JoystickModelTest {
protected:
    // Starts SDL and opens joystick 0; what they print is checked elsewhere.
    SDL_Joystick *open_joystick()
    {
        SDL_Joystick *joystick = nullptr;
        capture_stdout([&] {
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) == 0)
                joystick = SDL_JoystickOpen(0);
        });
        return joystick;
    }
};

TEST_F(JoystickTest, InitPrintsItsLineThroughPuts)
{
    int result = -1;
    std::string out = capture_stdout([&] { result = SDL_Init(SDL_INIT_JOYSTICK); });
    EXPECT_EQ(0, result);
    EXPECT_EQ("SDL_SYS_JoystickInit\n", out);
}

TEST_F(JoystickTest, NumJoysticksIsOneBeforeInitAndAfterQuit)
{
    EXPECT_EQ(1, SDL_NumJoysticks());
    ASSERT_NE(nullptr, open_joystick());
    EXPECT_EQ(1, SDL_NumJoysticks());
    SDL_Quit();
    EXPECT_EQ(1, SDL_NumJoysticks());
}

TEST_F(JoystickTest, NumJoysticksIsOneWithoutTheJoystickSubsystem)
{
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO));
    EXPECT_EQ(1, SDL_NumJoysticks());
}

TEST_F(JoystickTest, EveryIndexIsNamedKuvJoy)
{
    ASSERT_NE(nullptr, open_joystick());
    EXPECT_STREQ("KUV Joy", SDL_JoystickName(0));
    EXPECT_STREQ("KUV Joy", SDL_SYS_JoystickName(0));
    EXPECT_STREQ("KUV Joy", SDL_SYS_JoystickName(3));
    // SDL's own check goes by the count that the driver gave at start.
    EXPECT_EQ(nullptr, SDL_JoystickName(3));
}

TEST_F(JoystickTest, OpenGivesNineteenButtonsAndNothingElse)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    EXPECT_EQ(0, SDL_JoystickIndex(joystick));
    EXPECT_EQ(19, SDL_JoystickNumButtons(joystick));
    EXPECT_EQ(0, SDL_JoystickNumAxes(joystick));
    EXPECT_EQ(0, SDL_JoystickNumHats(joystick));
    EXPECT_EQ(0, SDL_JoystickNumBalls(joystick));
    EXPECT_EQ(1, SDL_JoystickOpened(0));
}

TEST_F(JoystickTest, OpenWithoutGpioPrintsFailAndGivesNoJoystick)
{
    capture_stdout([] { SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK); });
    SDL_ClearError();
    mmsp2_fail_next("open:/dev/GPIO");
    SDL_Joystick *joystick = reinterpret_cast<SDL_Joystick *>(1);
    std::string out = capture_stdout([&] { joystick = SDL_JoystickOpen(0); });
    EXPECT_EQ(nullptr, joystick);
    EXPECT_EQ("GPIO OPEN FAIL\n", out);
    EXPECT_STREQ("", SDL_GetError());
    EXPECT_EQ(0, SDL_JoystickOpened(0));

    // The device is back: the next open succeeds, silently.
    out = capture_stdout([&] { joystick = SDL_JoystickOpen(0); });
    EXPECT_NE(nullptr, joystick);
    EXPECT_EQ("", out);
}

TEST_F(JoystickTest, FirstUpdateAfterOpenPressesWhatIsHeld)
{
    mmsp2_set_buttons(0x110); // buttons 4 and 8
    ASSERT_NE(nullptr, open_joystick());
    EXPECT_EQ("down 4, down 8", update_with(0x110));
}

TEST_F(JoystickTest, ReopenStartsFromNothingHeld)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    EXPECT_EQ("down 2", update_with(0x4));
    SDL_JoystickClose(joystick);
    ASSERT_NE(nullptr, SDL_JoystickOpen(0));
    EXPECT_EQ("down 2", update_with(0x4));
}

struct UpdateCase {
    const char *name;
    uint32_t before; // the word of the previous update
    uint32_t after;  // the word of the update under test
    const char *events;
};

void PrintTo(const UpdateCase &c, std::ostream *os)
{
    *os << c.name;
}

const UpdateCase update_cases[] = {
    {"Bit15ToBit14ReleasesButton14ThenPressesButton15", 0x8000, 0x4000, "up 14, down 15"},
    {"Bit14ToBit15ReleasesButton15AfterPressing14", 0x4000, 0x8000, "down 14, up 15"},
    {"Bits19To31PostNothing", 0x0, 0xFFF80000, ""},
    {"Bits19To31LeavingPostNothing", 0xFFF80010, 0x00000010, ""},
    {"UnchangedWordPostsNothing", 0x110, 0x110, ""},
    {"PressAndReleaseInOneUpdateInButtonOrder", 0x101, 0x011, "down 4, up 8"},
    {"EveryButtonPressedInAscendingOrder", 0x0, 0x7FFFF,
     "down 0, down 1, down 2, down 3, down 4, down 5, down 6, down 7, down 8, down 9, down 10, "
     "down 11, down 12, down 13, down 14, down 15, down 16, down 17, down 18"},
    {"EveryButtonReleasedInAscendingOrder", 0xFFFFFFFF, 0x0,
     "up 0, up 1, up 2, up 3, up 4, up 5, up 6, up 7, up 8, up 9, up 10, "
     "up 11, up 12, up 13, up 14, up 15, up 16, up 17, up 18"},
};

class JoystickUpdateTest : public JoystickTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(JoystickUpdateTest, PostsOneEventPerChangedButton)
{
    const UpdateCase &c = GetParam();
    ASSERT_NE(nullptr, open_joystick());
    update_with(c.before);
    EXPECT_EQ(c.events, update_with(c.after));
}

INSTANTIATE_TEST_SUITE_P(Words, JoystickUpdateTest, testing::ValuesIn(update_cases),
                         [](const testing::TestParamInfo<UpdateCase> &info) { return info.param.name; });

TEST_F(JoystickTest, ButtonStateFollowsTheCrossedOverBits)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    update_with(0x4001); // word bits 0 and 14
    EXPECT_EQ(1, SDL_JoystickGetButton(joystick, 0));
    EXPECT_EQ(0, SDL_JoystickGetButton(joystick, 14));
    EXPECT_EQ(1, SDL_JoystickGetButton(joystick, 15));
    update_with(0x8000); // word bit 15
    EXPECT_EQ(0, SDL_JoystickGetButton(joystick, 0));
    EXPECT_EQ(1, SDL_JoystickGetButton(joystick, 14));
    EXPECT_EQ(0, SDL_JoystickGetButton(joystick, 15));
}

TEST_F(JoystickTest, FailedReadReleasesEverythingAndNextReadPressesAgain)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    EXPECT_EQ("down 4, down 8", update_with(0x110));
    mmsp2_fail_next("read:/dev/GPIO");
    EXPECT_EQ("up 4, up 8", update_with(0x110));
    EXPECT_EQ(0, SDL_JoystickGetButton(joystick, 4));
    EXPECT_EQ("down 4, down 8", update_with(0x110));
}

TEST_F(JoystickTest, EventPumpReadsTheDevice)
{
    ASSERT_NE(nullptr, open_joystick());
    mmsp2_set_buttons(0x40); // button 6
    SDL_Event event;
    ASSERT_EQ(1, SDL_PollEvent(&event));
    EXPECT_EQ(SDL_JOYBUTTONDOWN, event.type);
    EXPECT_EQ(0, event.jbutton.which);
    EXPECT_EQ(6, event.jbutton.button);
    EXPECT_EQ(SDL_PRESSED, event.jbutton.state);
    EXPECT_EQ(0, SDL_PollEvent(&event));
}

TEST_F(JoystickTest, CloseReleasesTheDevice)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    SDL_JoystickClose(joystick);
    int closed = gpio_descriptors();

    joystick = SDL_JoystickOpen(0);
    ASSERT_NE(nullptr, joystick);
    EXPECT_EQ(closed + 1, gpio_descriptors());
    SDL_JoystickClose(joystick);
    EXPECT_EQ(closed, gpio_descriptors());
}

// SDL 1.2.15's joystick quit closes every joystick still open, through the
// driver's close; a later start opens the device afresh.
TEST_F(JoystickTest, QuitClosesAnOpenJoystickOnce)
{
    SDL_Joystick *joystick = open_joystick();
    ASSERT_NE(nullptr, joystick);
    SDL_JoystickClose(joystick);
    int closed = gpio_descriptors();

    ASSERT_NE(nullptr, SDL_JoystickOpen(0));
    SDL_Quit();
    EXPECT_EQ(closed, gpio_descriptors());

    ASSERT_NE(nullptr, open_joystick());
    EXPECT_EQ(closed + 1, gpio_descriptors());
    EXPECT_EQ("down 18", update_with(0x40000));
}

} // namespace
