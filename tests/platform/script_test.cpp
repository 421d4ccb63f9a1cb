// script_test.cpp - the model's MMSP2_SCRIPT: button changes and snapshots at
// frames and times, and the stop at start on a malformed script.
//
// The model reads its script once per process, when it starts; each case sets
// MMSP2_SCRIPT before its first call into the model, so the cases need a
// process each (as CTest runs them). Cases that depend on when a time command
// runs set the script's clock themselves (mmsp2_set_script_time), so that a
// slow or loaded host cannot move a command past what the case does.
#include "console_io.h"
#include "eventually.h"
#include "io_block.h"
#include "mmsp2_io_regs.h"
#include "mmsp2_model.h"
#include "png_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mmsp2;

const char *const SCRIPT_NAME = "test.script";

// Writes the script into the case's folder and names it in MMSP2_SCRIPT.
std::string use_script(const TempDir &dir, const std::string &text)
{
    std::string path = dir.file(SCRIPT_NAME, text); // a NUL byte included
    setenv("MMSP2_SCRIPT", path.c_str(), 1);
    return path;
}

// Every file a case writes (its script, its snapshots) goes in its folder,
// which the case's end removes; a death test's child writes none.
class ScriptTest : public testing::Test {
protected:
    TempDir dir{"script-test"};
    volatile uint16_t *io = nullptr;
    int gpio = -1;

    void TearDown() override { unsetenv("MMSP2_SCRIPT"); }

    // Starts the model on the script (opening /dev/GPIO is its first use,
    // unless the script's clock is set first).
    void start(const std::string &text, bool test_clock = false)
    {
        use_script(dir, text);
        if (test_clock)
            mmsp2_set_script_time(0);
        open_devices();
    }

    void open_devices()
    {
        gpio = console_open("/dev/GPIO", O_RDWR | O_NONBLOCK);
        ASSERT_GE(gpio, 0);
        io = map_io_block();
        ASSERT_NE(io, nullptr);
    }

    // Starts the model on the script with the script's clock at 0 and
    // standing still: its time commands run when the case moves the clock.
    void start_on_test_clock(const std::string &text)
    {
        start(text, true);
    }

    uint32_t buttons()
    {
        uint32_t word = 0;
        EXPECT_EQ(console_read(gpio, &word, sizeof word), 4);
        return word;
    }

    // One frame as a flip makes it: the start address, then the wait on the
    // sync bit, where the frame latches.
    void frame()
    {
        console_write16(io + IO_START_A_LOW / 2, 0x1000);
        console_write16(io + IO_START_A_HIGH / 2, 0x0310);
        console_read16(io + IO_DISPLAY_STATUS / 2);
    }

    // A 16-bit picture from the start of video memory, programmed as a flip
    // does it (start address, then the scale), without the wait.
    void show(uint16_t stride, uint16_t hscale, uint16_t vscale)
    {
        console_write16(io + IO_RGB_CONTROL / 2, RGB_CONTROL_16BPP);
        console_write16(io + IO_LINE_STRIDE / 2, stride);
        console_write16(io + IO_START_A_LOW / 2, 0x1000);
        console_write16(io + IO_START_A_HIGH / 2, 0x0310);
        console_write16(io + IO_SCALE_H / 2, hscale);
        console_write16(io + IO_SCALE_V_LOW / 2, vscale);
        console_write16(io + IO_SCALE_V_HIGH / 2, 0);
    }
};

// The names in a folder, other than . and ..
std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    while (dirent *e = dir ? readdir(dir) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    if (dir)
        closedir(dir);
    return names;
}

TEST_F(ScriptTest, ButtonsChangeAtTheirFrames)
{
    start("# a comment, then a blank line\n"
          "\n"
          "2 press 4\n"
          "  2   press 14   # word bit 15\n"
          "3 release 4\n"
          "4 press 15\n"
          "5 buttons 0x80001\n"
          "6 release 14\n");
    const uint32_t expected[] = {0, 0x8010, 0x8000, 0xC000, 0x80001, 0x80001};
    for (int f = 1; f <= 6; ++f) {
        frame();
        EXPECT_EQ(buttons(), expected[f - 1]) << "after frame " << f;
    }
    EXPECT_EQ(mmsp2_display_frames(), 6u);
}

TEST_F(ScriptTest, FrameZeroRunsAtTheStart)
{
    start("0 press 8\n1 release 8\n");
    EXPECT_EQ(buttons(), 0x100u);
    frame();
    EXPECT_EQ(buttons(), 0u);
}

TEST_F(ScriptTest, AFrameRunsItsCommandsOnceItsRegistersAreWritten)
{
    // The snapshot of frame 1 shows the scale written after the start
    // address (as the flip writes them): a 160-pixel-wide screen doubled.
    const std::string shot = dir.path() + "/shot.png";
    start("1 snapshot " + shot + "\n");
    std::vector<uint16_t> pixels(160 * 120, 0x001F);
    pixels[5] = 0xF800;
    ASSERT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE, pixels.data(), pixels.size() * 2), 0);
    show(320, 512, 160);
    console_read16(io + IO_DISPLAY_STATUS / 2);

    PngImage image;
    ASSERT_TRUE(png_read(shot.c_str(), image));
    ASSERT_EQ(image.width, 320);
    EXPECT_EQ(image.at(9, 0), 0x0000FFu);
    EXPECT_EQ(image.at(10, 1), 0xFF0000u);
    EXPECT_EQ(image.at(11, 0), 0xFF0000u);
    EXPECT_EQ(image.at(12, 0), 0x0000FFu);
}

TEST_F(ScriptTest, TimesRunAtGpioReadsWithoutADisplay)
{
    start_on_test_clock("150ms press 2\n2 press 3\n");
    EXPECT_EQ(buttons(), 0u);
    mmsp2_set_script_time(149);
    EXPECT_EQ(buttons(), 0u);
    mmsp2_set_script_time(150);
    EXPECT_EQ(buttons(), 0x4u); // the frame command waits for its frame
}

TEST_F(ScriptTest, ATimeAtZeroRunsAtTheStart)
{
    start_on_test_clock("0ms press 5\n1ms press 6\n");
    EXPECT_EQ(buttons(), 1u << 5);
}

TEST_F(ScriptTest, ATimeRunsAtItsTimeWhileTheProgramTouchesNothing)
{
    // A program that shows a picture and then neither flips nor reads the
    // buttons: the snapshot still comes at its time and shows that picture,
    // not what the display shows by the time the model is used again.
    const std::string shot = dir.path() + "/shot.png";
    start_on_test_clock("100ms snapshot " + shot + "\n");
    std::vector<uint16_t> red(320 * 240, 0xF800);
    ASSERT_EQ(mmsp2_memory_write(VIDEO_MEMORY_BASE, red.data(), red.size() * 2), 0);
    show(640, 1024, 640);
    mmsp2_set_script_time(100);

    // The bound only keeps a thread that never runs it from holding the run.
    PngImage image;
    eventually([&] { return png_read(shot.c_str(), image); }, std::chrono::seconds(60));
    ASSERT_EQ(image.width, 320) << "no snapshot while the program touched nothing";
    EXPECT_EQ(image.at(0, 0), 0xFF0000u);
    EXPECT_EQ(image.at(319, 239), 0xFF0000u);
}

TEST_F(ScriptTest, TheTopOfTheRangeIsAFrameAndATime)
{
    start_on_test_clock("4294967295 press 1\n4294967295ms press 2\n");
    mmsp2_set_script_time(4294967294ul);
    EXPECT_EQ(buttons(), 0u);
    mmsp2_set_script_time(4294967295ul);
    EXPECT_EQ(buttons(), 1u << 2);
}

TEST_F(ScriptTest, TheEarliestTimeToComeIsTheNextToRun)
{
    // On the host's clock, with the program touching nothing: the thread
    // wakes for the command at 100 ms, though one 49 days away stands first
    // in the file and is the latest. The bound only ends a thread that
    // sleeps until the latest.
    const std::string shot = dir.path() + "/a.png";
    start("4294967295ms press 2\n100ms snapshot " + shot + "\n");
    PngImage image;
    EXPECT_TRUE(eventually([&] { return png_read(shot.c_str(), image); }, std::chrono::seconds(60)))
        << "the snapshot at 100 ms has not come";
}

// The threads of this process, as /proc counts them.
size_t threads()
{
    return names_in("/proc/self/task").size();
}

TEST_F(ScriptTest, TheThreadEndsOnceItsLastTimeHasRun)
{
    // The model's thread, and no other, comes and goes with the script's
    // time commands: once the last has run it has nothing to wait for, and
    // ends rather than waking again and again for a command that is done.
    // A thread made first lets a runtime that starts a helper of its own at
    // the first thread (ThreadSanitizer) do so before the count.
    std::thread([] {}).join();
    const size_t before = threads();
    start("1ms press 1\n");
    EXPECT_TRUE(eventually([&] { return threads() == before; }, std::chrono::seconds(60)))
        << threads() - before << " more threads than before the model started";
    EXPECT_EQ(buttons(), 1u << 1);
}

TEST_F(ScriptTest, AProcessWithTimesStillToComeExitsAtOnce)
{
    // The child starts the model's thread for a command a minute away; its
    // exit stops the thread rather than waiting for it (the alarm fails a hang).
    // The script is written here, so that the child, whose exit skips this
    // case's end, leaves no file.
    use_script(dir, "60000ms press 1\n");
    EXPECT_EXIT(
        {
            alarm(30);
            open_devices();
            exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ScriptTest, AChildForkedWhileATimeIsToComeExitsAndRunsItAtItsReads)
{
    // The model's thread sleeps until the command's time, a minute away. A
    // child forked meanwhile has no such thread: it must exit without waiting
    // for it (the alarm fails a hang), and its time commands run at its reads.
    start("60000ms press 1\n");
    usleep(100 * 1000); // the thread is asleep by then
    EXPECT_EXIT(
        {
            alarm(30);
            mmsp2_set_script_time(60000);
            uint32_t word = 0;
            if (console_read(gpio, &word, sizeof word) != 4 || word != 0x2) {
                fprintf(stderr, "buttons 0x%x in the child\n", unsigned(word));
                _exit(3);
            }
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(buttons(), 0u) << "the child's press reached the parent";
}

TEST_F(ScriptTest, TheModelsThreadAndTheProgramRunCommandsInTurn)
{
    // The thread runs the time command while the program reads the buttons
    // and shows a frame, each running what is due then: both go through the
    // command list, which only the model's mutex guards (ThreadSanitizer
    // sees it when the thread runs commands without it).
    start("1ms press 1\n1 press 2\n60000ms press 3\n");
    uint32_t word = 0;
    ASSERT_TRUE(eventually([&] { return ((word = buttons()) & 0x2) != 0; }, std::chrono::seconds(60)));
    ASSERT_EQ(word, 0x2u);
    frame();
    EXPECT_EQ(buttons(), 0x6u);
}

TEST_F(ScriptTest, ASnapshotThatFailsIsReportedAndTheRunGoesOn)
{
    start("1 snapshot /nonexistent-folder/shot.png\n1 press 0\n");
    testing::internal::CaptureStderr();
    frame();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "mmsp2 model: snapshot /nonexistent-folder/shot.png: No such file or directory\n");
    EXPECT_EQ(buttons(), 1u);
}

// Numbers are decimal whatever their leading zeros; each case's one line
// changes the buttons at one frame.
struct DecimalCase {
    const char *name;
    const char *line;
    unsigned long frame;
    uint32_t word;
};

void PrintTo(const DecimalCase &c, std::ostream *out) { *out << c.name; }

class DecimalTest : public ScriptTest, public testing::WithParamInterface<DecimalCase> {};

TEST_P(DecimalTest, LeadingZerosAreDecimal)
{
    const DecimalCase &c = GetParam();
    start(std::string(c.line) + "\n");
    unsigned long changed_at = 0;
    uint32_t word = 0;
    for (unsigned long f = 1; f <= 200 && word == 0; ++f) {
        frame();
        word = buttons();
        changed_at = f;
    }
    EXPECT_EQ(changed_at, c.frame);
    EXPECT_EQ(word, c.word);
}

const DecimalCase DECIMAL_CASES[] = {
    {"Frame", "0150 press 3", 150, 1u << 3},
    {"Button", "10 press 010", 10, 1u << 10},
    {"Eight", "08 press 08", 8, 1u << 8},
    {"Word", "012 buttons 0x010", 12, 0x10},
};
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalTest, testing::ValuesIn(DECIMAL_CASES),
                         [](const testing::TestParamInfo<DecimalCase> &i) { return std::string(i.param.name); });

TEST_F(ScriptTest, ATimeWithALeadingZeroIsDecimal)
{
    start_on_test_clock("0500ms press 2\n");
    mmsp2_set_script_time(499);
    EXPECT_EQ(buttons(), 0u);
    mmsp2_set_script_time(500);
    EXPECT_EQ(buttons(), 0x4u);
}

TEST_F(ScriptTest, AHashInsideASnapshotPathIsPartOfIt)
{
    start("1 snapshot " + dir.path() + "/a#b.png   # a comment after white space\n");
    frame();
    PngImage image;
    EXPECT_TRUE(png_read((dir.path() + "/a#b.png").c_str(), image));
    EXPECT_EQ(access((dir.path() + "/a").c_str(), F_OK), -1);
}

// White space is the same everywhere: between words, before a comment and at
// the end of a snapshot path.
struct SpaceCase {
    const char *name;
    char space;
};

void PrintTo(const SpaceCase &c, std::ostream *out) { *out << c.name; }

class WhiteSpaceTest : public ScriptTest, public testing::WithParamInterface<SpaceCase> {};

TEST_P(WhiteSpaceTest, SplitsWordsStartsACommentAndEndsAPath)
{
    const std::string s(1, GetParam().space);
    start(s + "#" + s + "a comment" + s + "\n" +
          "1" + s + "press" + s + "3" + s + "#" + s + "a comment\n" +
          "1" + s + "snapshot" + s + dir.path() + "/x.png" + s + "\n" +
          "1 snapshot " + dir.path() + "/y.png" + s + "#z.png\n");
    frame();
    EXPECT_EQ(buttons(), 1u << 3);
    std::vector<std::string> names = names_in(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{SCRIPT_NAME, "x.png", "y.png"}));
}

const SpaceCase SPACES[] = {
    {"Space", ' '}, {"Tab", '\t'}, {"CarriageReturn", '\r'}, {"VerticalTab", '\v'}, {"FormFeed", '\f'},
};
INSTANTIATE_TEST_SUITE_P(Spaces, WhiteSpaceTest, testing::ValuesIn(SPACES),
                         [](const testing::TestParamInfo<SpaceCase> &i) { return std::string(i.param.name); });

// ---- Malformed scripts ---------------------------------------------------------

std::string regex_escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out;
}

// The whole of a death test's stderr, as a regular expression.
std::string whole(const std::string &text)
{
    return "^" + regex_escaped(text) + "$";
}

struct BadLine {
    const char *name;
    std::string line;
    std::string reason;
};

void PrintTo(const BadLine &c, std::ostream *out) { *out << c.name; }

class BadScriptTest : public testing::TestWithParam<BadLine> {
protected:
    TempDir dir{"script-test"};
};

TEST_P(BadScriptTest, StopsAtStartWithFileLineAndReason)
{
    const BadLine &c = GetParam();
    std::string path = use_script(dir, "# first line\n10 press 1\n" + c.line + "\n20 release 1\n");
    EXPECT_EXIT(mmsp2_reset(), testing::ExitedWithCode(2), whole(path + ":3: " + c.reason + "\n"));
}

const std::string RANGE = " is out of range: frames and times go from 0 to 4294967295";

const BadLine BAD_LINES[] = {
    {"NoCommand", "5", "a command is missing after \"5\""},
    {"BadFrame", "x press 1", "\"x\" is neither a frame number nor a time such as 1500ms"},
    {"BadTime", "10s press 1", "\"10s\" is neither a frame number nor a time such as 1500ms"},
    {"NegativeFrame", "-1 press 1", "\"-1\" is neither a frame number nor a time such as 1500ms"},
    {"UnknownCommand", "5 jump 1", "unknown command \"jump\" (press, release, buttons or snapshot)"},
    {"NoButton", "5 press", "press needs a button number"},
    {"ButtonTooHigh", "5 release 19", "\"19\" is not a button number from 0 to 18"},
    {"ButtonNotANumber", "5 press A", "\"A\" is not a button number from 0 to 18"},
    {"WordNotHex", "5 buttons 12", "the button word \"12\" must be written in hex, as 0x..."},
    {"WordTooWide", "5 buttons 0x100000000", "\"0x100000000\" is not a 32-bit button word"},
    {"NoWord", "5 buttons", "buttons needs a button word"},
    {"TrailingText", "5 press 1 2", "unexpected \"2\" after the command"},
    {"NoSnapshotPath", "5 snapshot", "snapshot needs a file path"},
    {"OnlyACommentAfterSnapshot", "5 snapshot # a.png", "snapshot needs a file path"},
    {"HashInsideANumber", "5 press 4#", "\"4#\" is not a button number from 0 to 18"},
    {"NulInAWord", std::string("5 buttons 0x1\0zzzz", 18), "the line holds a NUL byte"},
    {"NulInAPath", std::string("5 snapshot ab\0cd.png", 20), "the line holds a NUL byte"},
    {"NulInAComment", std::string("5 press 1 # a\0b", 15), "the line holds a NUL byte"},
    {"FrameOutOfRange", "4294967296 press 1", "\"4294967296\"" + RANGE},
    {"TimeOutOfRange", "99999999999999999999ms press 1", "\"99999999999999999999ms\"" + RANGE},
    // A word of more than 40 bytes is quoted by its first 40 only.
    {"WordOf41Bytes", std::string(41, '9') + " press 1", "\"" + std::string(40, '9') + "...\"" + RANGE},
    {"HugeNumber", std::string(60000, '9') + "ms press 1", "\"" + std::string(40, '9') + "...\"" + RANGE},
    {"HugeCommand", "5 " + std::string(60000, 'x'),
     "unknown command \"" + std::string(40, 'x') + "...\" (press, release, buttons or snapshot)"},
    // A line holds at most 65536 bytes, its newline not counted.
    {"LineTooLong", "#" + std::string(65536, 'x'), "the line is longer than 65536 bytes"},
};
INSTANTIATE_TEST_SUITE_P(Lines, BadScriptTest, testing::ValuesIn(BAD_LINES),
                         [](const testing::TestParamInfo<BadLine> &i) { return std::string(i.param.name); });

TEST_F(ScriptTest, ALineOfTheLongestLengthIsRead)
{
    std::string line = "1 press 3 #";
    line.resize(65536, 'x');
    start("#" + std::string(65535, 'x') + "\n" + line + "\n");
    frame();
    EXPECT_EQ(buttons(), 1u << 3);
}

TEST(StoppedScript, AProcessThatTheModelStopsLeavesNoFolderBehind)
{
    // The model's exit skips the destructors of the case that it stops, so
    // the folders that the process made are removed at its exit; those of the
    // process it was forked from stay.
    TempDir parents{"script-test"};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EXIT(
        {
            TempDir own{"script-test"};
            use_script(own, "5 jump 1\n");
            if (write(fds[1], own.path().data(), own.path().size()) != ssize_t(own.path().size()))
                _exit(3);
            mmsp2_reset();
        },
        testing::ExitedWithCode(2), "unknown command");
    close(fds[1]);
    char made[256] = {};
    ASSERT_GT(read(fds[0], made, sizeof made - 1), 0);
    close(fds[0]);
    EXPECT_EQ(access(made, F_OK), -1) << made << " is left behind";
    EXPECT_EQ(access(parents.path().c_str(), F_OK), 0) << "the child removed its parent's folder";
    unsetenv("MMSP2_SCRIPT");
}

// Scripts that cannot be read, or are too long to read whole, stop the
// program with the file and the reason: a line number where a line is to blame.
struct Unreadable {
    const char *name;
    std::string (*script)(const TempDir &dir); // the path to name in MMSP2_SCRIPT
    std::string message;                       // after the path
};

void PrintTo(const Unreadable &c, std::ostream *out) { *out << c.name; }

class UnreadableScriptTest : public testing::TestWithParam<Unreadable> {
protected:
    TempDir dir{"script-test"};
};

TEST_P(UnreadableScriptTest, StopsAtStartWithTheReason)
{
    const Unreadable &c = GetParam();
    const std::string path = c.script(dir);
    setenv("MMSP2_SCRIPT", path.c_str(), 1);
    EXPECT_EXIT(mmsp2_reset(), testing::ExitedWithCode(2), whole(path + c.message + "\n"));
    unsetenv("MMSP2_SCRIPT");
}

const Unreadable UNREADABLE[] = {
    {"Missing", [](const TempDir &dir) { return dir.path() + "/missing.script"; },
     ": cannot read the script: No such file or directory"},
    {"Folder", [](const TempDir &dir) { return dir.path(); }, ": cannot read the script: Is a directory"},
    // One endless line: what is read stops at the line's bound.
    {"EndlessLine", [](const TempDir &) { return std::string("/dev/zero"); },
     ":1: the line is longer than 65536 bytes"},
    // 16384 lines of 1024 bytes make 16 MB, the most a script holds; the
    // first byte of line 16385 is one too many.
    {"TooLong",
     [](const TempDir &dir) {
         std::string comment = "#" + std::string(1022, 'x') + "\n";
         std::string text;
         text.reserve(16384 * comment.size() + 2);
         for (int i = 0; i < 16384; ++i)
             text += comment;
         return dir.file(SCRIPT_NAME, text + "\n");
     },
     ":16385: the script is longer than 16777216 bytes"},
};
INSTANTIATE_TEST_SUITE_P(Scripts, UnreadableScriptTest, testing::ValuesIn(UNREADABLE),
                         [](const testing::TestParamInfo<Unreadable> &i) { return std::string(i.param.name); });

} // namespace
