// script.cpp - the button script named by MMSP2_SCRIPT: button changes and
// display snapshots at given frames or times, so that a program runs
// unattended on the model.
//
// One command a line; `#` at the start of a line or after white space starts
// a comment (a `#` inside a word, such as a snapshot path, is part of it):
//   FRAME press N | FRAME release N | FRAME buttons 0xWORD | FRAME snapshot PATH
// White space is the C locale's (space, \t, \n, \v, \f, \r) everywhere: between
// words, before a comment and at the end of a path. A line holding a NUL byte
// is malformed. Numbers are decimal (010 is ten), except the button word,
// which is hex; frames and times go from 0 to 4294967295.
// N is a button number (0 to 18) as the joystick driver numbers it: word bit n
// is button n, except that bit 14 is button 15 and bit 15 is button 14. FRAME
// is a frame number (frame 1 is the first programming of the display start
// address; 0 is the model's start) or a time such as `1500ms` from the model's
// start. Commands run once, in file order, as soon as their frame or time has
// come: frame commands when their frame latches (display.cpp); time commands
// at their time on the script's own thread, whatever the program is doing, or
// at a /dev/GPIO read or frame that comes first (so a read at or after a
// command's time always sees it). A time command at 0ms runs at the start,
// with those of frame 0. A malformed line, or a script that
// cannot be read, stops the program at start with the file, line and reason
// on stderr. A snapshot that cannot be written is reported on stderr and the
// run goes on.
//
// What is read is bounded: a line holds at most LINE_LIMIT bytes and the
// script at most SCRIPT_LIMIT, so that an endless file (/dev/zero) stops the
// program at once; a word quoted in a message is cut after ECHO_LIMIT bytes.
//
// The thread exists only while a loaded script has time commands: it starts
// at the end of script_start, ends after the last one, and is stopped and
// joined at exit. It sleeps on a lock of its own (timer_mutex) and takes the
// model's mutex only to look at the commands and run what is due, like any
// other caller of the model; everything it touches (the command list, the
// button word, the display registers, the palette and video memory that a
// snapshot reads) is changed under that mutex by everyone else, bus writes
// included. Never hold timer_mutex and then take the model's mutex.
//
// A process forked from one whose thread runs has no such thread (fork copies
// the calling thread alone): the child's time commands still to come run at
// its /dev/GPIO reads and frames. The command list and the thread's lock and
// condition variable are never destroyed, so a thread still inside the model
// at exit finds them whole and a child's exit does not wait on the parent's
// sleeping thread.
//
// The script's clock is the host's steady clock from the model's start until a
// test sets it (mmsp2_set_script_time); from then on it stands where the test
// puts it, and the thread waits for the next setting instead of a time.
#include "mmsp2_model.h"
#include "model.h"

#include <errno.h>
#include <stdio.h>  // fprintf, fopen, getc_unlocked
#include <stdlib.h> // getenv, exit, strtoul, atexit
#include <string.h> // strerror, strchr
#include <unistd.h> // getpid

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace model {
namespace {

constexpr int BUTTON_COUNT = 19;
constexpr int EXIT_BAD_SCRIPT = 2;
constexpr const char *SPACE = " \t\n\v\f\r"; // the C locale's white space
constexpr size_t LINE_LIMIT = 65536;      // bytes in a line, its newline not counted
constexpr size_t SCRIPT_LIMIT = 16777216; // bytes in the whole script (16 MB)
constexpr size_t ECHO_LIMIT = 40;         // bytes of a word that a message quotes

enum class Action { press, release, buttons, snapshot };

struct Command {
    bool by_time;        // `at` is milliseconds from the start, else a frame
    unsigned long at;
    Action action;
    uint32_t value;      // the word bit (press, release) or the word (buttons)
    std::string path;    // snapshot
    bool done;
};

using Clock = std::chrono::steady_clock;

std::vector<Command> &commands = *new std::vector<Command>;
Clock::time_point start_time; // set once, before the thread starts

// The clock that a test set, guarded by the model's mutex.
bool test_clock;
int64_t test_time;

// The thread that runs time commands at their time.
std::mutex &timer_mutex = *new std::mutex;
std::condition_variable &timer_wake = *new std::condition_variable;
bool timer_stopping;            // guarded by timer_mutex
unsigned long clock_changes;    // written holding both mutexes, read holding either
std::thread *timer;             // never destroyed: a forked child must not touch it
std::atomic<pid_t> timer_owner; // the process whose thread it is, once it runs

// The /dev/GPIO word bit of a console button number.
uint32_t button_bit(unsigned long button)
{
    if (button == 14)
        return 1u << 15;
    if (button == 15)
        return 1u << 14;
    return 1u << button;
}

// A whole token as an unsigned number in `base` (10, or 16 with or without
// 0x); false unless all of it is a number that fits in 32 bits. Decimal
// numbers with leading zeros stay decimal: 010 is ten.
bool parse_number(const std::string &token, int base, unsigned long &value)
{
    if (token.empty() || token[0] == '-' || token[0] == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    value = strtoul(token.c_str(), &end, base);
    return errno == 0 && *end == '\0' && value <= 0xFFFFFFFFul;
}

// A word of the line as a message quotes it: in double quotes, and cut after
// ECHO_LIMIT bytes (marked with ...), so that a huge word gives a short line.
std::string quoted(const std::string &word)
{
    if (word.size() <= ECHO_LIMIT)
        return "\"" + word + "\"";
    return "\"" + word.substr(0, ECHO_LIMIT) + "...\"";
}

bool is_space(char c)
{
    return c != '\0' && strchr(SPACE, c) != nullptr;
}

// The line without its comment: `#` starts one at the start of the line or
// after white space, so a `#` inside a word (a snapshot path) is kept.
std::string without_comment(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '#' && (i == 0 || is_space(text[i - 1])))
            return text.substr(0, i);
    return text;
}

// Parses one line without its comment; returns the reason when it is
// malformed, "" when it is good. A blank line leaves `out` unset.
std::string parse_line(const std::string &text, Command &out, bool &blank)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic()); // words split at SPACE, whatever the program's locale
    std::string when, verb, arg;
    blank = !(in >> when);
    if (blank)
        return "";
    if (!(in >> verb))
        return "a command is missing after " + quoted(when);

    out = Command{false, 0, Action::press, 0, "", false};
    std::string number = when;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        out.by_time = true;
        number.resize(number.size() - 2);
    }
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return quoted(when) + " is neither a frame number nor a time such as 1500ms";
    if (!parse_number(number, 10, out.at))
        return quoted(when) + " is out of range: frames and times go from 0 to 4294967295";

    if (verb == "snapshot") {
        std::getline(in >> std::ws, out.path);
        while (!out.path.empty() && is_space(out.path.back()))
            out.path.pop_back();
        if (out.path.empty())
            return "snapshot needs a file path";
        out.action = Action::snapshot;
        return "";
    }
    if (verb != "press" && verb != "release" && verb != "buttons")
        return "unknown command " + quoted(verb) + " (press, release, buttons or snapshot)";
    if (!(in >> arg))
        return verb + " needs " + (verb == "buttons" ? "a button word" : "a button number");
    std::string extra;
    if (in >> extra)
        return "unexpected " + quoted(extra) + " after the command";

    unsigned long value = 0;
    if (verb == "buttons") {
        if (arg.compare(0, 2, "0x") != 0 && arg.compare(0, 2, "0X") != 0)
            return "the button word " + quoted(arg) + " must be written in hex, as 0x...";
        if (!parse_number(arg, 16, value))
            return quoted(arg) + " is not a 32-bit button word";
        out.action = Action::buttons;
        out.value = uint32_t(value);
        return "";
    }
    if (arg.find_first_not_of("0123456789") != std::string::npos || !parse_number(arg, 10, value) ||
        value >= BUTTON_COUNT)
        return quoted(arg) + " is not a button number from 0 to 18";
    out.action = verb == "press" ? Action::press : Action::release;
    out.value = button_bit(value);
    return "";
}

[[noreturn]] void stop(const char *file, int line, const std::string &reason)
{
    if (line > 0)
        fprintf(stderr, "%s:%d: %s\n", file, line, reason.c_str());
    else
        fprintf(stderr, "%s: %s\n", file, reason.c_str());
    exit(EXIT_BAD_SCRIPT);
}

enum class Got { line, end, too_long, failed };

// Reads the next line into `text` without its newline, giving up at the first
// byte past LINE_LIMIT; `count` adds up every byte read, newlines included.
Got read_line(FILE *in, std::string &text, size_t &count)
{
    text.clear();
    for (int c; (c = getc_unlocked(in)) != EOF;) {
        ++count;
        if (c == '\n')
            return Got::line;
        if (text.size() == LINE_LIMIT)
            return Got::too_long;
        text += char(c);
    }
    if (ferror(in))
        return Got::failed; // errno says why
    return text.empty() ? Got::end : Got::line;
}

// Stops on a script that cannot be opened or read, with errno's reason (a
// directory opens, and its first read fails with "Is a directory").
[[noreturn]] void stop_unreadable(const char *file)
{
    stop(file, 0, std::string("cannot read the script: ") + strerror(errno));
}

void load(const char *file)
{
    FILE *in = fopen(file, "r");
    if (!in)
        stop_unreadable(file);
    std::string text;
    size_t count = 0;
    for (int line = 1;; ++line) {
        Got got = read_line(in, text, count);
        if (got == Got::failed)
            stop_unreadable(file);
        if (got == Got::end)
            break;
        if (got == Got::too_long)
            stop(file, line, "the line is longer than " + std::to_string(LINE_LIMIT) + " bytes");
        if (count > SCRIPT_LIMIT)
            stop(file, line, "the script is longer than " + std::to_string(SCRIPT_LIMIT) + " bytes");
        if (text.find('\0') != std::string::npos)
            stop(file, line, "the line holds a NUL byte");
        Command c;
        bool blank = false;
        std::string reason = parse_line(without_comment(text), c, blank);
        if (!reason.empty())
            stop(file, line, reason);
        if (!blank)
            commands.push_back(c);
    }
    fclose(in);
}

void run(Command &c)
{
    c.done = true;
    switch (c.action) {
    case Action::press:
        mmsp2_set_buttons(gpio_word() | c.value);
        return;
    case Action::release:
        mmsp2_set_buttons(gpio_word() & ~c.value);
        return;
    case Action::buttons:
        mmsp2_set_buttons(c.value);
        return;
    case Action::snapshot:
        if (mmsp2_display_save_png(c.path.c_str()) != 0)
            fprintf(stderr, "mmsp2 model: snapshot %s: %s\n", c.path.c_str(), strerror(errno));
        return;
    }
}

// Milliseconds from the model's start on the script's clock.
int64_t script_now()
{
    if (test_clock)
        return test_time;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_time).count();
}

// Runs, in file order, every command whose time has come by `now` and, when
// `frame` is given, every frame command up to it.
void run_due(const unsigned long *frame, int64_t now)
{
    for (Command &c : commands) {
        if (c.done)
            continue;
        bool due = c.by_time ? int64_t(c.at) <= now : frame && c.at <= *frame;
        if (due)
            run(c);
    }
}

// The time of the earliest time command still to run, or -1 when none is.
int64_t next_time()
{
    int64_t next = -1;
    for (const Command &c : commands)
        if (c.by_time && !c.done && (next < 0 || int64_t(c.at) < next))
            next = int64_t(c.at);
    return next;
}

// Runs what is due, then sleeps until the next command's time (or, on a
// test's clock, its next setting); ends when no time command is left, or
// early when the process exits.
void timer_run()
{
    for (;;) {
        int64_t next;
        unsigned long changes;
        bool by_test;
        {
            ModelLock model;
            run_due(nullptr, script_now());
            next = next_time();
            changes = clock_changes;
            by_test = test_clock;
        }
        if (next < 0)
            return;
        std::unique_lock<std::mutex> lock(timer_mutex);
        auto woken = [changes] { return timer_stopping || clock_changes != changes; };
        if (by_test)
            timer_wake.wait(lock, woken);
        else
            timer_wake.wait_until(lock, start_time + std::chrono::milliseconds(next), woken);
        if (timer_stopping)
            return;
    }
}

bool timer_runs_here()
{
    return timer_owner.load() == getpid();
}

void timer_stop()
{
    if (!timer_runs_here())
        return; // no thread, or a forked child's copy of the parent's
    {
        std::lock_guard<std::mutex> lock(timer_mutex);
        timer_stopping = true;
    }
    timer_wake.notify_all();
    timer->join();
    delete timer;
    timer = nullptr;
    timer_owner = 0;
}

// Starts the thread when the script has time commands still to run.
void timer_start()
{
    if (next_time() < 0)
        return;
    timer = new std::thread(timer_run);
    timer_owner = getpid();
    atexit(timer_stop);
}

} // namespace

void script_start()
{
    const char *file = getenv("MMSP2_SCRIPT");
    if (!file || !*file)
        return;
    load(file);
    start_time = Clock::now();
    const unsigned long start_frame = 0;
    run_due(&start_frame, 0);
    timer_start();
}

void script_frame(unsigned long frame)
{
    run_due(&frame, script_now());
}

void script_gpio_read()
{
    run_due(nullptr, script_now());
}

} // namespace model

extern "C" void mmsp2_set_script_time(unsigned long ms)
{
    model::ModelLock lock;
    model::test_clock = true;
    model::test_time = int64_t(ms);
    if (!model::timer_runs_here())
        return; // what is due runs at the next /dev/GPIO read or frame
    {
        std::lock_guard<std::mutex> timer_lock(model::timer_mutex);
        ++model::clock_changes;
    }
    model::timer_wake.notify_all();
}
