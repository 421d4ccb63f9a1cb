// console_assets_test.cpp - the demo on the console (system's SDL, GP2X
// drivers, model) with one of its four assets missing, empty or garbage: it
// ends with exit 0 and prints every step, the failed load's ERROR included.
// The image and the font steps shut SDL down while the other loads live, the
// image a hardware surface; the music and the sound steps let the loop run
// until a scripted press of button 8.
#include "temp_dir.h"
#include "demo_transcript.h"

#include <gtest/gtest.h>

#include <stdlib.h>   // system
#include <sys/wait.h> // WIFEXITED

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

enum Spoil { MISSING, EMPTY, GARBAGE };

struct AssetCase {
    const char *file;
    Spoil spoil;
    bool fails; // the load reports ERROR
};

std::string spoil_name(Spoil s)
{
    return s == MISSING ? "Missing" : s == EMPTY ? "Empty" : "Garbage";
}

void PrintTo(const AssetCase &c, std::ostream *out) { *out << c.file << " " << spoil_name(c.spoil); }

// Bytes that no loader takes for its format: the same on every run.
std::string garbage()
{
    std::string bytes(4096, '\0');
    unsigned state = 20261216;
    for (char &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

class ConsoleAssetTest : public testing::TestWithParam<AssetCase> {};

TEST_P(ConsoleAssetTest, TheDemoPrintsEveryStepAndEndsCleanly)
{
    const AssetCase &c = GetParam();
    TempDir run("vantrel-assets");
    for (const char *asset : {"image.bmp", "font.ttf", "music.mp3", "sound.wav"})
        fs::copy_file(fs::path(DEMO_ASSET_DIR) / asset, fs::path(run.path()) / asset);
    fs::remove(fs::path(run.path()) / c.file);
    if (c.spoil != MISSING)
        run.file(c.file, c.spoil == EMPTY ? "" : garbage());
    run.file("quit.script", "10 press 8\n14 release 8\n");

    std::string command = "cd '" + run.path() + "' && env -u SDL_VIDEODRIVER MMSP2_SCRIPT=quit.script "
                          "MMSP2_REPORT_VIOLATIONS=1 SDL_AUDIODRIVER=dummy '" GP2X_RUN "' '" DEMO
                          "' >stdout.txt 2>stderr.txt";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(run.path() + "/stdout.txt"),
              demo_startup_steps(kConsoleJoystickLine) + demo_loading_steps(c.fails ? c.file : "") + kDemoCleanUp);
    EXPECT_EQ(read_file(run.path() + "/stderr.txt"), "mmsp2 model: 0 violations\n");
}

// SDL_mixer (through smpeg) opens an empty or garbage file named .mp3 as MP3
// music: its load and the music's start report OK.
const AssetCase CASES[] = {
    {"image.bmp", MISSING, true}, {"image.bmp", EMPTY, true}, {"image.bmp", GARBAGE, true},
    {"font.ttf", MISSING, true},  {"font.ttf", EMPTY, true},  {"font.ttf", GARBAGE, true},
    {"music.mp3", MISSING, true}, {"music.mp3", EMPTY, false}, {"music.mp3", GARBAGE, false},
    {"sound.wav", MISSING, true}, {"sound.wav", EMPTY, true}, {"sound.wav", GARBAGE, true},
};
INSTANTIATE_TEST_SUITE_P(Assets, ConsoleAssetTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<AssetCase> &i) {
                             std::string file = i.param.file;
                             return file.substr(0, file.find('.')) + spoil_name(i.param.spoil);
                         });

} // namespace
