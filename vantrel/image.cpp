// image.cpp - image files over SDL_image: load one, colour-keyed and copied
// into the screen's pixel format, and name a file's format by its content.

#include "vantrel.h"
#include "video_state.h" // video_mode_possible: SDL_DisplayFormat needs a video device

#include <stdio.h>  // printf, puts: the step report

#include <SDL.h>
#include <SDL_image.h>

namespace {

struct FormatTest {
    int (*accepts)(SDL_RWops *src);
    const char *name;
};

// SDL_image's own order of formats; TGA has no test of its content.
const FormatTest kFormatTests[] = {
    {IMG_isBMP, "bmp"}, {IMG_isPNM, "pnm"}, {IMG_isXPM, "xpm"}, {IMG_isXCF, "xcf"},
    {IMG_isPCX, "pcx"}, {IMG_isGIF, "gif"}, {IMG_isJPG, "jpg"}, {IMG_isTIF, "tif"},
    {IMG_isPNG, "png"}, {IMG_isLBM, "lbm"},
};

const char *const kUnknownType = "Unknown";

} // namespace

extern "C" SDL_Surface *image_load(const char *path, Uint32 key)
{
    printf("Loading \"%s\"...", path);
    SDL_Surface *decoded = IMG_Load(path);
    if (!decoded) {
        puts("\t\t\t\tERROR");
        SDL_Quit();
        return nullptr;
    }
    puts("\t\t\t\tOK");

    // In a palette image the key is an index. One past the palette matches no
    // pixel, and SDL would look its colour up beyond the palette while
    // converting, so such a key leaves the image unkeyed.
    SDL_Palette *palette = decoded->format->palette;
    if (palette && key >= Uint32(palette->ncolors))
        SDL_SetColorKey(decoded, 0, 0);
    else
        SDL_SetColorKey(decoded, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
    // Null when no video mode is set; SDL's error text then says so.
    SDL_Surface *copy = video_mode_possible() ? SDL_DisplayFormat(decoded) : nullptr;
    SDL_FreeSurface(decoded);
    return copy;
}

extern "C" const char *image_detect_type(const char *path)
{
    SDL_RWops *src = SDL_RWFromFile(path, "rb");
    if (!src) // SDL_image's tests take no null stream
        return kUnknownType;

    const char *answer = kUnknownType;
    for (const FormatTest &test : kFormatTests) {
        SDL_RWseek(src, 0, RW_SEEK_SET);
        if (test.accepts(src)) {
            answer = test.name;
            break;
        }
    }
    SDL_RWclose(src);
    return answer;
}
