// demo.cpp - the demo's frame loop: loads an image, a font, a music and a
// sound, then reads the buttons, turns and zooms the image, moves a box with
// the stick and draws the frame until button 8 is pressed.

#include "demo.h"
#include "vantrel.h"

#include <stdio.h> // sprintf: the counter's text
#include <time.h>  // time: the counter's second stamps

SDL_Surface *demo_screen = nullptr;
int demo_quit = 0;
int demo_fps = 0;
int demo_box_x = 120;
int demo_box_y = 110;

namespace {

// Buttons that act while they are held.
const int kButtonQuit = 8;
const int kButtonSound = 13;
const int kButtonZoom = 18;
const int kButtonTurnRight = 10;
const int kButtonTurnLeft = 11;

// The box's moves, one pixel per frame for each active direction output.
struct BoxMove {
    const int *output;
    int dx, dy;
};

const BoxMove kBoxMoves[] = {
    {&input_dir_up_left, -1, -1}, {&input_dir_up, 0, -1},
    {&input_dir_up_right, 1, -1}, {&input_dir_right, 1, 0},
    {&input_dir_down_right, 1, 1}, {&input_dir_down, 0, 1},
    {&input_dir_down_left, -1, 1}, {&input_dir_left, -1, 0},
};

// A failed start-up or loading step may have shut SDL down, which releases
// the screen: then there is nothing to draw on and no button can arrive.
bool screen_alive()
{
    return demo_screen && SDL_GetVideoSurface() == demo_screen;
}

// Puts a turned or zoomed copy in the image's place; when no copy could be
// made (no memory) the current image stays.
SDL_Surface *replace_image(SDL_Surface *image, SDL_Surface *copy)
{
    if (!copy)
        return image;
    SDL_FreeSurface(image);
    return copy;
}

SDL_Surface *apply_image_buttons(SDL_Surface *image)
{
    if (input_buttons[kButtonZoom])
        image = replace_image(image, surface_zoom(image, 1.1, 1.1, 1));
    if (input_buttons[kButtonTurnRight])
        image = replace_image(image, surface_rotate(image, -90.0, 1));
    if (input_buttons[kButtonTurnLeft])
        image = replace_image(image, surface_rotate(image, 90.0, 1));
    return image;
}

void move_box()
{
    for (const BoxMove &move : kBoxMoves) {
        if (*move.output) {
            demo_box_x += move.dx;
            demo_box_y += move.dy;
        }
    }
}

// Text is drawn only with a font; a font that did not load is left out.
void draw_text(TTF_Font *font, const char *text, int x, int y)
{
    if (font)
        text_draw_blended_centered(demo_screen, font, text, x, y, 0);
}

void draw_scene(SDL_Surface *image, TTF_Font *font)
{
    draw_box(demo_screen, 0, 0, 320, 240, 0xFFFFFFFF);
    if (image)
        surface_blit_centered(demo_screen, image, 160, 120);
    draw_filled_equilateral_triangle(demo_screen, 230, 100, 50, 0x00FF0099);
    draw_filled_circle(demo_screen, 70, 100, 15, 0x0000FFBB);
    draw_filled_ellipse(demo_screen, 150, 100, 25, 20, 0xFF0000DD);
    draw_text(font, "Vantrel Test", 160, 160);
    draw_box_bordered(demo_screen, demo_box_x, demo_box_y, 40, 40, 0x0000FFAA, 1, 0xFF0000FF);
}

// The frame loop, until button 8; returns the image as the buttons left it.
SDL_Surface *run_frames(SDL_Surface *image, TTF_Font *font, Mix_Chunk *sound)
{
    int frames = 0;
    time_t stamp = 0;
    bool interval_start = true;
    char text[32];
    while (!demo_quit) {
        if (interval_start) {
            stamp = time(nullptr);
            interval_start = false;
        }
        input_update(2);
        if (input_buttons[kButtonQuit])
            demo_quit = 1; // this frame still runs to its end
        if (input_buttons[kButtonSound])
            sound_play(sound, -1, 0);
        image = apply_image_buttons(image);
        move_box();
        draw_scene(image, font);

        ++frames;
        if (time(nullptr) - stamp > 0) {
            demo_fps = frames;
            frames = 0;
            interval_start = true;
        }
        sprintf(text, "%i FPS", demo_fps);
        draw_text(font, text, 160, 15);
        SDL_Flip(demo_screen);
    }
    return image;
}

} // namespace

extern "C" void demo_run(void)
{
    SDL_Surface *image = image_load("image.bmp", 0xFFFFFFFF);
    TTF_Font *font = font_load("font.ttf", 20);
    Mix_Music *music = music_load("music.mp3");
    Mix_Chunk *sound = sound_load("sound.wav");
    music_fade_in(music, -1, 2000);

    if (screen_alive())
        image = run_frames(image, font, sound);

    music_fade_out(2000);
    sound_free(sound);
    music_free(music); // waits for the fade-out to end
    font_close(font);
    SDL_FreeSurface(image);
}
