/* display_window.c - a C program that calls the GP2X driver's extra functions
 * exported by the system's libSDL: the display size, the expand colours and
 * a display window on a single-buffered screen, shown at once. */
#include <stdio.h>

#include "SDL.h"

/* The driver's extra functions, as a program declares them. */
void GP2X_SetExpandColours(Uint16 first, Uint16 second);
int GP2X_GetDisplaySize(SDL_Rect *size);
void GP2X_SetDisplayWindow(SDL_Rect *window);

int main(int argc, char **argv)
{
    SDL_Rect size = {0, 0, 0, 0};
    SDL_Rect window = {-5, 100, 400, 400};
    int interlaced;
    (void)argc;
    (void)argv;
    printf("before video: %d\n", GP2X_GetDisplaySize(&size));
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE)) {
        printf("no screen: %s\n", SDL_GetError());
        return 1;
    }
    interlaced = GP2X_GetDisplaySize(&size);
    printf("display: %d, %dx%d\n", interlaced, size.w, size.h);
    GP2X_SetExpandColours(0x1234, 0x5678);
    GP2X_SetDisplayWindow(&window);
    printf("window: %d,%d %dx%d\n", window.x, window.y, window.w, window.h);
    SDL_Quit();
    return 0;
}
