/* poll_pacer.c - linked into an SDL test program with
 * -Wl,--wrap=SDL_PollEvent, it presses the console's buttons at the pace of
 * the program's own polls, so that a program that starts late (under valgrind
 * on a loaded host) still sees every change. SDL_PROGRAM_STEPS holds /dev/GPIO
 * words in hex, separated by blanks: each poll that finds the event queue
 * empty, when the program has had every event of the word before, sets the
 * next word on the model; once the last word's events are drained, the
 * program gets SIGINT, which SDL makes a quit event. Without the variable the
 * polls pass through unchanged. */
#include <SDL.h>

#include <dlfcn.h>  /* dlsym */
#include <signal.h> /* raise */
#include <stdint.h>
#include <stdio.h>  /* fprintf */
#include <stdlib.h> /* getenv, strtoul, abort */

int __real_SDL_PollEvent(SDL_Event *event);

static const char *steps; /* the words not yet set */
static int started, finished;

/* The model's mmsp2_set_buttons, found at run time: the program does not
 * link the model itself, its libSDL does. */
static void set_buttons(uint32_t word)
{
    void (*set)(uint32_t) = (void (*)(uint32_t))dlsym(RTLD_DEFAULT, "mmsp2_set_buttons");
    if (!set) {
        fprintf(stderr, "poll_pacer: the console model is not loaded\n");
        abort();
    }
    set(word);
}

int __wrap_SDL_PollEvent(SDL_Event *event)
{
    int got = __real_SDL_PollEvent(event);
    if (got || finished)
        return got;
    if (!started) {
        started = 1;
        steps = getenv("SDL_PROGRAM_STEPS");
        if (!steps) {
            finished = 1;
            return got;
        }
    }
    char *end;
    unsigned long word = strtoul(steps, &end, 16);
    if (end == steps) {
        finished = 1;
        raise(SIGINT);
        return got;
    }
    steps = end;
    set_buttons((uint32_t)word);
    return got;
}
