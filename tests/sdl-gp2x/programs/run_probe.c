/* run_probe.c - a plain SDL 1.2 program, built against Debian's SDL: it opens
 * a 320x240 16-bit hardware screen and prints the video driver and screen it
 * got, then opens the audio device to show that an audio driver works. */
#include <SDL.h>
#include <stdio.h>

static void fill(void *userdata, Uint8 *stream, int len)
{
    (void)userdata;
    SDL_memset(stream, 0, len);
}

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!screen) {
        fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_AudioSpec want = {22050, AUDIO_S16SYS, 2, 0, 1024, 0, 0, fill, NULL};
    if (SDL_OpenAudio(&want, NULL) < 0) {
        fprintf(stderr, "SDL_OpenAudio: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_CloseAudio();
    char name[32];
    SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 0, 0, 255));
    SDL_Flip(screen);
    printf("video driver %s, screen %dx%dx%d %s\n", SDL_VideoDriverName(name, sizeof name),
           screen->w, screen->h, screen->format->BitsPerPixel,
           (screen->flags & SDL_HWSURFACE) ? "hardware" : "software");
    SDL_Quit();
    return 0;
}
