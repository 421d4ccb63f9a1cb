// make_image.cpp - draws the demo's picture and saves it as a BMP file: a
// white field (the demo's colour key) with three coloured blocks, laid out so
// that a quarter turn shows.

#include <stdio.h>

#include <SDL.h>

namespace {

const int kWidth = 80;
const int kHeight = 48;

struct Block {
    Sint16 x, y;
    Uint16 w, h;
    Uint8 r, g, b;
};

const Block kBlocks[] = {
    {4, 4, 72, 8, 0, 160, 0},     // green bar along the top
    {4, 4, 10, 40, 0, 0, 128},    // dark blue bar down the left side
    {52, 26, 24, 18, 255, 128, 0}, // orange block in the lower right corner
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, kWidth, kHeight, 24,
                                                0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!picture) {
        fprintf(stderr, "%s: %s\n", argv[0], SDL_GetError());
        return 1;
    }
    SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 255, 255, 255));
    for (const Block &block : kBlocks) {
        SDL_Rect area = {block.x, block.y, block.w, block.h};
        SDL_FillRect(picture, &area, SDL_MapRGB(picture->format, block.r, block.g, block.b));
    }
    int result = SDL_SaveBMP(picture, argv[1]);
    if (result < 0)
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], SDL_GetError());
    SDL_FreeSurface(picture);
    return result < 0 ? 1 : 0;
}
