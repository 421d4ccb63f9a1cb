/* gp2x_joystick.cpp - the GP2X joystick driver: the console's stick and
 * buttons, read as one 32-bit word from /dev/GPIO, become SDL's joystick 0
 * with 19 buttons and no axes, hats or balls. Built into the system's SDL 1.2.
 */
#include <fcntl.h>  /* O_RDWR, O_NONBLOCK */
#include <stdint.h>
#include <stdio.h>  /* puts */
#include <unistd.h> /* close */

#include "console_io.h"

extern "C" {
#include "SDL_config.h"
#include "SDL_error.h"
#include "SDL_events.h" /* SDL_PRESSED, SDL_RELEASED */
#include "SDL_joystick.h"
#include "SDL_stdinc.h"
#include "SDL_sysjoystick.h"
#include "SDL_joystick_c.h"
}

#if SDL_JOYSTICK_GP2X

/* The state of one open joystick, hung on its hwdata. */
struct joystick_hwdata {
    int fd;                    /* /dev/GPIO */
    uint32_t previous_buttons; /* the word of the last update, 0 after the open */
};

static const char gpio_path[] = "/dev/GPIO";
static const char joystick_name[] = "KUV Joy";

/* Button numbers 0-18 and the /dev/GPIO word bit that reports each: the same
 * bit, except that bits 14 and 15 are crossed over. Bits 19-31 report nothing. */
static constexpr int button_count = 19;
static constexpr uint8_t word_bit_of_button[button_count] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16, 17, 18,
};

extern "C" {

int SDL_SYS_JoystickInit(void)
{
    puts("SDL_SYS_JoystickInit");
    return 1;
}

const char *SDL_SYS_JoystickName(int index)
{
    (void)index; /* every index names the console's controls */
    return joystick_name;
}

int SDL_SYS_JoystickOpen(SDL_Joystick *joystick)
{
    /* Non-blocking, so that pumping events never waits on the device. */
    int fd = console_open(gpio_path, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        puts("GPIO OPEN FAIL");
        return -1;
    }
    joystick_hwdata *hw = static_cast<joystick_hwdata *>(SDL_malloc(sizeof *hw));
    if (!hw) {
        close(fd); /* nothing will hold the descriptor */
        SDL_OutOfMemory();
        return -1;
    }
    joystick->hwdata = hw;
    joystick->nbuttons = button_count;
    joystick->nhats = 0;
    joystick->naxes = 0;
    hw->fd = fd;
    hw->previous_buttons = 0;
    return 0;
}

void SDL_SYS_JoystickUpdate(SDL_Joystick *joystick)
{
    joystick_hwdata *hw = joystick->hwdata;
    /* A failed or short read leaves the bytes it did not deliver 0, so a
     * failure reads as every button released. */
    uint32_t word = 0;
    (void)console_read(hw->fd, &word, sizeof word);
    uint32_t changed = word ^ hw->previous_buttons;
    for (int button = 0; button < button_count; ++button) {
        uint32_t bit = UINT32_C(1) << word_bit_of_button[button];
        if (!(changed & bit))
            continue;
        SDL_PrivateJoystickButton(joystick, Uint8(button), (word & bit) ? SDL_PRESSED : SDL_RELEASED);
    }
    hw->previous_buttons = word;
}

void SDL_SYS_JoystickClose(SDL_Joystick *joystick)
{
    joystick_hwdata *hw = joystick->hwdata;
    if (!hw)
        return;
    close(hw->fd);
    SDL_free(hw);
}

void SDL_SYS_JoystickQuit(void)
{
}

} /* extern "C" */

#endif /* SDL_JOYSTICK_GP2X */
