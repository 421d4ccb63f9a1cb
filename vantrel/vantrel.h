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

extern int input_buttons[19];      /* console buttons 0-18: 1 pressed, 0 released */
extern int input_dir_up;           /* direction outputs of the stick, 1 active, */
extern int input_dir_up_left;      /* each from its direction button in the mode */
extern int input_dir_left;         /* of the last input_update */
extern int input_dir_down_left;
extern int input_dir_down;
extern int input_dir_down_right;
extern int input_dir_right;
extern int input_dir_up_right;

void input_reset(void);                        /* clears flags and outputs, starts the poll window */
void input_update(int mode);                   /* at most every 16 ms: polls events, then applies the mode */
void input_poll_events(void);                  /* drains SDL's queue into the button flags */
void input_apply_direction_mode(int mode);     /* direction outputs from buttons 0-7 in mode 1-6 */
void input_button_down(Uint8 button);          /* marks button 0-18 pressed */
void input_button_up(Uint8 button);            /* marks button 0-18 released */

/* ---- Surfaces, screen settings and screenshots -------------------------- */

void surface_put_pixel(SDL_Surface *surface, int x, int y, Uint32 value); /* one pixel inside 320x240, locked if SDL needs it, then updated */
Uint32 surface_get_pixel(SDL_Surface *surface, int x, int y);  /* one pixel's value; no bounds test, no lock */
void video_set_gamma(float red, float green, float blue);      /* display gamma; prints "Error setting gamma." on failure */
void cursor_show(int flag);                                    /* shows (non-zero) or hides the mouse cursor */
void cursor_warp(Uint16 x, Uint16 y);                          /* moves the cursor, while it is shown */
void cursor_get_position(int *x, int *y);                      /* the cursor position, while it is shown */
/* The blits take whole ints too: a part beyond SDL_Rect's 16 bits is clipped first, never wrapped. */
int surface_blit_part(SDL_Surface *target, SDL_Surface *source, int target_x, int target_y, int source_x, int source_y, int width, int height); /* a source rectangle to (target_x, target_y) */
int surface_blit_clipped(SDL_Surface *target, SDL_Surface *source, int x, int y); /* the whole source at (x, y), cut to the target */
int surface_blit_centered(SDL_Surface *target, SDL_Surface *source, int centre_x, int centre_y); /* the whole source centred on a point */
int screenshot_save(SDL_Surface *surface);                     /* BMP under the first free screenshot000-999.bmp; 0, or -1 */

/* ---- Drawing, rotation and zoom ----------------------------------------- */
/* Coordinates are whole ints: a shape reaching beyond SDL_gfx's 16 bits is cut
   to the target, never wrapped; 0 when none of it shows, -1 for an ellipse
   that crosses the target with a centre or radius beyond 16 bits. */

int draw_line_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, Uint32 colour); /* anti-aliased line; colours are 0xRRGGBBAA */
int draw_rect(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour);        /* outline, (x, y) to (x + w, y + h) inclusive */
int draw_box(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour);         /* filled, (x, y) to (x + w, y + h) inclusive */
int draw_box_bordered(SDL_Surface *target, int x, int y, int w, int h, Uint32 colour, int thickness, Uint32 border_colour); /* filled box with a border */
int draw_circle_aa(SDL_Surface *target, int x, int y, int radius, Uint32 colour);     /* anti-aliased circle outline */
int draw_ellipse_aa(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour); /* anti-aliased ellipse outline */
int draw_filled_circle(SDL_Surface *target, int x, int y, int radius, Uint32 colour); /* filled circle */
int draw_filled_ellipse(SDL_Surface *target, int x, int y, int radius_x, int radius_y, Uint32 colour); /* filled ellipse */
int draw_triangle_aa(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3, Uint32 colour); /* anti-aliased triangle outline */
int draw_filled_triangle(SDL_Surface *target, int x1, int y1, int x2, int y2, int x3, int y3, Uint32 colour); /* filled triangle */
int draw_equilateral_triangle_aa(SDL_Surface *target, int cx, int cy, int side, Uint32 colour); /* upright outline centred on (cx, cy) */
int draw_filled_equilateral_triangle(SDL_Surface *target, int cx, int cy, int side, Uint32 colour); /* upright, filled, centred on (cx, cy) */
SDL_Surface *surface_rotate(SDL_Surface *source, double angle, int smooth);  /* new surface rotated by angle degrees; null on failure */
SDL_Surface *surface_zoom(SDL_Surface *source, double zoom_x, double zoom_y, int smooth); /* new zoomed surface; null on failure */
SDL_Surface *surface_rotozoom(SDL_Surface *source, double angle, double zoom_x, double zoom_y, int smooth); /* new rotated and zoomed surface */

/* ---- Images ------------------------------------------------------------- */

SDL_Surface *image_load(const char *path, Uint32 key);  /* decodes a file, keys it, copies it to the screen's format; null on failure */
const char *image_detect_type(const char *path);        /* "bmp", "png", ... by content, or "Unknown" */

/* ---- Sound and music ---------------------------------------------------- */

Mix_Chunk *sound_load(const char *path);                /* loads a sample; null on failure */
void sound_free(Mix_Chunk *chunk);                      /* stops and frees a sample; null does nothing */
void sound_set_volume(int channel, int volume);         /* channel volume 0-128, -1 for all */
void sound_pause(int channel);                          /* pauses a channel, -1 for all */
void sound_halt(int channel);                           /* stops a channel, -1 for all */
void sound_fade_out(int channel, int ms);               /* fades a channel out, -1 for all */
void sound_play(Mix_Chunk *chunk, int channel, int loops); /* plays on a channel, -1 for the first free */
void sound_play_timed(Mix_Chunk *chunk, int channel, int loops, int ticks); /* the same, stopping after ticks ms */
void sound_fade_in(Mix_Chunk *chunk, int channel, int loops, int ms); /* plays, fading in over ms */
void sound_fade_in_timed(Mix_Chunk *chunk, int channel, int loops, int ms, int ticks); /* fades in, stops after ticks ms */
Mix_Music *music_load(const char *path);                /* loads a music file; null on failure */
void music_free(Mix_Music *music);                      /* waits for a fade-out, halts and frees; null does nothing */
const char *music_type_name(Mix_Music *music);          /* "MP3 format", ...; null names the playing music */
void music_set_volume(int volume);                      /* music volume 0-128 */
void music_set_position(double position);               /* moves within the playing music */
void music_play(Mix_Music *music, int loops);           /* starts music unless some is playing */
void music_fade_in(Mix_Music *music, int loops, int ms); /* the same, fading in over ms */
void music_fade_in_at(Mix_Music *music, int loops, int ms, double position); /* fades in from a position */
void music_fade_out(int ms);                            /* starts a fade-out; waits 100 ms if one cannot start */
void music_halt(void);                                  /* stops the music, paused music included */
void music_toggle_pause(void);                          /* pauses playing music, else resumes */

/* ---- Fonts and text ----------------------------------------------------- */

TTF_Font *font_load(const char *path, int size);        /* opens a TrueType font; null on failure */
void font_close(TTF_Font *font);                        /* closes a font; null closes nothing */
SDL_Surface *text_render_solid(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour); /* new surface, unsmoothed */
SDL_Surface *text_render_shaded(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour, Uint32 background); /* smoothed, opaque background */
SDL_Surface *text_render_blended(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour); /* smoothed, with alpha */
void text_draw_solid_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y, Uint32 colour); /* solid text centred on (x, y) */
void text_draw_shaded_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y, Uint32 colour, Uint32 background); /* shaded text centred on (x, y) */
void text_draw_blended_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y, Uint32 colour); /* blended text centred on (x, y) */
void text_draw_blended_shadowed(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y, Uint32 colour, Uint32 shadow); /* blended text over a shadow one pixel right and down */

/* ---- Console hardware --------------------------------------------------- */

/* State of the calls below, zero at program start but for the descriptors,
 * -1 until opened. The primitives need the register block mapped first, by
 * hw_map_registers or any call that maps. */
extern int hw_mem_fd;                            /* /dev/mem, opened at first need */
extern void *hw_registers;                       /* mapping of the I/O register block */
extern volatile uint16_t *hw_registers16;        /* the same, as 16-bit registers */
extern volatile uint32_t *hw_coprocessor_memory; /* mapping of the ARM940T's 1 MB bank */
extern int hw_battery_fd;                        /* /dev/batt, opened at first need, again after a failure */
extern unsigned hw_pll_m, hw_pll_p, hw_pll_s;    /* fields decoded by the last clock read */

void hw_sync_register_views(void);               /* hw_registers16 := hw_registers */
void hw_program_upll(void);                      /* second PLL to 0x4F02, waits until it holds */
void hw_write_cpu_clock(int mhz);                /* main PLL setting for 20-648 MHz; no wait */
uint32_t hw_read_cpu_clock_hz(void);             /* the ARM920T's clock; updates hw_pll_* */
uint32_t hw_read_coprocessor_clock_hz(void);     /* the ARM940T's clock */
unsigned hw_cpu_clock_divider(void);             /* bits 0-2 of 0x91C */
unsigned hw_coprocessor_clock_divider(void);     /* bits 3-5 of 0x91C */
uint16_t hw_read_clock_enable(void);             /* the clock enables (0x904) */
uint16_t hw_clear_coprocessor_interrupts(void);  /* clears the ARM940T's interrupts; gives the old enables */
void hw_stop_coprocessor(void);                  /* holds the ARM940T and stops its clock */
void hw_load_coprocessor_program(const uint32_t *image, int length); /* stops, copies, releases on bank 3 */
void hw_map_registers(void);                     /* opens /dev/mem, maps the register block once */
uint32_t hw_get_cpu_clock_mhz(void);             /* prints a line; the main PLL output in MHz */
void hw_set_cpu_clock_mhz(int mhz);              /* prints a line; sets the main PLL */
int hw_clock_enable_is_default(void);            /* 1 when 0x904 holds 0xAFFF */
void hw_coprocessor_off(void);                   /* maps, then stops the ARM940T */
void hw_coprocessor_clock_on(void);              /* starts the ARM940T's clock */
void hw_toggle_port_h_bit4(void);                /* inverts port H output bit 4 */
void hw_toggle_port_h_bit2(void);                /* inverts port H output bit 2 */
int hw_port_h_bit4_low(void);                    /* 1 when port H pin 4 is low */
int hw_port_h_bit2_low(void);                    /* 1 when port H pin 2 is low */
void hw_open_battery(void);                      /* opens /dev/batt unless it is open */
int hw_battery_level(void);                      /* 0, 1, 2, or -1 between bands */
const char *format_int(int n);                   /* decimal text; per-thread buffer, reused by the next call */

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_H */
