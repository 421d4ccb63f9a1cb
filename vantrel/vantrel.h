/* vantrel.h - Vantrel: short, step-reporting calls over SDL 1.2 and its
 * companion libraries for programs on the GP2X, plus direct access to a few
 * of the console's hardware facilities.
 *
 * Calls are grouped in the order of a program's life. Set-up steps report on
 * standard output: the step text, then "\t\t\t\tOK" or "\t\t\t\tERROR".
 */
#ifndef VANTREL_H
#define VANTREL_H

#include <stdint.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up, shut-down and hand-over ---------------------------------- */

SDL_Surface *video_init(int width, int height, int bpp); /* SDL video+joystick, hardware double-buffered screen; null on failure */
void video_quit(void);                                 /* SDL_Quit */
void joystick_open(int index);                         /* opens joystick `index` */
void audio_init(int frequency, int channels, int chunk_size); /* SDL audio, then the mixer device */
void audio_quit(void);                                 /* closes the mixer */
void audio_allocate_channels(int count);               /* sets the number of mixing channels */
void font_system_init(void);                           /* starts the TrueType renderer */
void font_system_quit(void);                           /* stops the TrueType renderer */
int hw_run_program(const char *path);                  /* replaces the process; -1 when the exec fails */
int hw_return_to_menu(void);                           /* runs /usr/gp2x/gp2xmenu from /usr/gp2x; -1 on failure */

/* ---- Input -------------------------------------------------------------- */

/* ---- Surfaces, screen settings and screenshots -------------------------- */

/* ---- Drawing, rotation and zoom ----------------------------------------- */

/* ---- Images ------------------------------------------------------------- */

/* ---- Sound and music ---------------------------------------------------- */

/* ---- Fonts and text ----------------------------------------------------- */

/* ---- Console hardware --------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_H */
