// text.cpp - TrueType fonts and text over SDL_ttf: open and close fonts with
// step reports, render a line in one of three qualities, and draw it centred
// on a point, with or without a one-pixel shadow.

#include "blit.h"    // blit_whole_at: a text placed in full width
#include "vantrel.h"

#include <stdio.h>  // printf, puts: the step reports

#include <SDL.h>
#include <SDL_ttf.h>

namespace {

// A pixel value of `format` as the colour that SDL_ttf takes.
SDL_Color colour_of(SDL_PixelFormat *format, Uint32 pixel)
{
    SDL_Color colour = {};
    SDL_GetRGB(pixel, format, &colour.r, &colour.g, &colour.b);
    return colour;
}

// Draws a rendered text centred on (x, y); nothing when it did not render.
void draw_centered(SDL_Surface *target, SDL_Surface *rendered, int x, int y)
{
    if (!rendered)
        return;
    blit_whole_at(target, rendered, 0LL + x - rendered->w / 2, 0LL + y - rendered->h / 2);
    SDL_FreeSurface(rendered);
}

} // namespace

extern "C" TTF_Font *font_load(const char *path, int size)
{
    printf("Loading \"%s\"...", path);
    // SDL_ttf refuses a font before TTF_Init but leaves the file open.
    TTF_Font *font = nullptr;
    if (TTF_WasInit())
        font = TTF_OpenFont(path, size);
    else
        TTF_SetError("Library not initialized");
    if (font) {
        puts("\t\t\t\tOK");
        return font;
    }
    puts("\t\t\t\tERROR");
    TTF_Quit();
    SDL_Quit();
    return nullptr;
}

extern "C" void font_close(TTF_Font *font)
{
    printf("Closing font...");
    if (font) // SDL_ttf takes no null font
        TTF_CloseFont(font);
    puts("\t\t\t\tOK");
}

extern "C" SDL_Surface *text_render_solid(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour)
{
    if (!font)
        return nullptr;
    return TTF_RenderText_Solid(font, text, colour_of(format, colour));
}

extern "C" SDL_Surface *text_render_shaded(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour,
                                           Uint32 background)
{
    if (!font)
        return nullptr;
    SDL_Color fg = colour_of(format, colour);
    SDL_Color bg = colour_of(format, background);
    return TTF_RenderText_Shaded(font, text, fg, bg);
}

extern "C" SDL_Surface *text_render_blended(TTF_Font *font, SDL_PixelFormat *format, const char *text, Uint32 colour)
{
    if (!font)
        return nullptr;
    return TTF_RenderText_Blended(font, text, colour_of(format, colour));
}

extern "C" void text_draw_solid_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y,
                                         Uint32 colour)
{
    if (!target) // nothing to draw on, and no format to render against
        return;
    draw_centered(target, text_render_solid(font, target->format, text, colour), x, y);
}

extern "C" void text_draw_shaded_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y,
                                          Uint32 colour, Uint32 background)
{
    if (!target)
        return;
    draw_centered(target, text_render_shaded(font, target->format, text, colour, background), x, y);
}

extern "C" void text_draw_blended_centered(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y,
                                           Uint32 colour)
{
    if (!target)
        return;
    draw_centered(target, text_render_blended(font, target->format, text, colour), x, y);
}

extern "C" void text_draw_blended_shadowed(SDL_Surface *target, TTF_Font *font, const char *text, int x, int y,
                                           Uint32 colour, Uint32 shadow)
{
    if (!target)
        return;
    SDL_Surface *front = text_render_blended(font, target->format, text, colour);
    SDL_Surface *back = text_render_blended(font, target->format, text, shadow);
    if (!front) {
        if (back)
            SDL_FreeSurface(back);
        return;
    }
    // Both blits take the text's own size; the text lies one pixel up and left.
    int w = front->w;
    int h = front->h;
    long long left = 0LL + x - w / 2;
    long long top = 0LL + y - h / 2;
    if (back)
        blit_whole_at(target, back, left, top);
    blit_whole_at(target, front, left - 1, top - 1);
    SDL_FreeSurface(front);
    if (back)
        SDL_FreeSurface(back);
}
