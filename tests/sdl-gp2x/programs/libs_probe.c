/* libs_probe.c - a program built against Debian's SDL and its companion
 * libraries: on the system's SDL it opens a hardware screen, the mixer, a
 * font and a BMP through SDL_image, draws with SDL_gfx and checks the pixels
 * in the screen, printing one line per library. */
#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_rotozoom.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Prints which step failed with that library's error, shuts SDL down and returns 1, so main can
   return it as the exit status. Each failure in main after the usage check goes through here,
   including those before any screen exists. */
static int fail(const char *what, const char *error)
{
    printf("%s failed: %s\n", what, error);
    SDL_Quit();
    return 1;
}

/* Reads a 16-bit pixel by stepping pitch bytes per row. It checks no bounds, so the caller must
   keep (x, y) inside a 16-bit surface and hold its lock. */
static Uint16 pixel_at(SDL_Surface *s, int x, int y)
{
    return ((Uint16 *)((Uint8 *)s->pixels + y * s->pitch))[x];
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: libs_probe FONT\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0)
        return fail("SDL_Init", SDL_GetError());
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!screen)
        return fail("SDL_SetVideoMode", SDL_GetError());
    char name[32];
    printf("SDL %s %dx%dx%d\n", SDL_VideoDriverName(name, sizeof name), screen->w, screen->h,
           screen->format->BitsPerPixel);

    /* Audio is asked for only after SDL_Init has started the audio subsystem with the video one. */
    if (Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) < 0)
        return fail("Mix_OpenAudio", Mix_GetError());
    int freq, channels;
    Uint16 format;
    Mix_QuerySpec(&freq, &format, &channels);
    /* Mix_AllocateChannels returns how many channels it set up, so the last number printed is the
       mixing channel count it actually got. */
    printf("SDL_mixer %d Hz, %d channels, %d mixing\n", freq, channels, Mix_AllocateChannels(8));

    if (TTF_Init() < 0)
        return fail("TTF_Init", TTF_GetError());
    TTF_Font *font = TTF_OpenFont(argv[1], 20);
    if (!font)
        return fail("TTF_OpenFont", TTF_GetError());
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface *text = TTF_RenderText_Blended(font, "Vantrel", white);
    if (!text)
        return fail("TTF_RenderText_Blended", TTF_GetError());
    printf("SDL_ttf %s\n", text->w > 0 && text->h > 0 ? "rendered" : "empty");

    /* mkstemp replaces the six X's and creates the file. The descriptor is closed at once, because
       SDL_SaveBMP writes by path. */
    char path[] = "/tmp/libs_probe_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return fail("mkstemp", "no temporary file");
    close(fd);
    /* A 24-bit green square, written out as a BMP, so that IMG_Load reads the image back through
       SDL_image rather than SDL's own loader. */
    SDL_Surface *square = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    SDL_FillRect(square, NULL, SDL_MapRGB(square->format, 0, 255, 0));
    SDL_SaveBMP(square, path);
    SDL_FreeSurface(square);
    SDL_Surface *image = IMG_Load(path);
    /* The temporary file is removed right after loading, whether or not the load worked, because
       the image is then held in memory. */
    unlink(path);
    if (!image)
        return fail("IMG_Load", IMG_GetError());
    /* A 90-degree turn at zoom 2 with smoothing off. A 16x16 image should come out about 32x32,
       which is what the printed sizes show. */
    SDL_Surface *turned = rotozoomSurface(image, 90.0, 2.0, 0);
    printf("SDL_image %dx%d, SDL_gfx rotozoom %dx%d\n", image->w, image->h, turned->w, turned->h);

    /* With the image placed at (100, 100), the pixel read at (110, 110) lies inside the blitted
       image. */
    SDL_Rect at = {100, 100, 0, 0};
    SDL_BlitSurface(turned, NULL, screen, &at);
    /* SDL_gfx colours are 0xRRGGBBAA, so this is opaque red. The box spans 10..19 inclusive, so
       (15, 15) is inside it. */
    boxColor(screen, 10, 10, 19, 19, 0xFF0000FF);
    /* Locking makes pixels valid for direct reads on a hardware screen. The flip comes only after
       the reads, so they see the drawn page. */
    SDL_LockSurface(screen);
    printf("screen pixels: box %04x, image %04x\n", pixel_at(screen, 15, 15), pixel_at(screen, 110, 110));
    SDL_UnlockSurface(screen);
    SDL_Flip(screen);

    SDL_FreeSurface(turned);
    SDL_FreeSurface(image);
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
    TTF_Quit();
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
