#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs two small C
# programs with nothing but pkg-config (and the sanitizer flags of a sanitizer
# build, whose libraries need their runtime): one on Vantrel, run on Debian's
# SDL, and one that calls the GP2X video driver's extra functions, run with
# the installed gp2x-run on the system's SDL and the console model.
set -euo pipefail
build=$1 prefix=$2 cflags=${3:-}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(dirname "$(find "$prefix" -name vantrel.pc | head -n 1)")
export PKG_CONFIG_PATH=$pc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/program.c" <<'C'
#include <vantrel.h>
int main(void)
{
    SDL_Surface *screen = video_init(320, 240, 16);
    video_quit();
    return screen ? 0 : 1;
}
C
${TEST_CC:-cc} $cflags "$work/program.c" $(pkg-config --cflags --libs vantrel) -o "$work/program"
out=$(${TEST_RUN:-} "$work/program")
expected=$'Initializating SDL...\t\t\t\tOK\nSetting video mode...\t\t\t\tOK'
[ "$out" = "$expected" ] || { printf 'unexpected output:\n%s\n' "$out" >&2; exit 1; }

cat > "$work/display.c" <<'C'
#include <stdio.h>
#include <SDL.h>
#include <gp2x_video.h>
int main(void)
{
    SDL_Rect size = {0, 0, 0, 0};
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    int interlaced = GP2X_GetDisplaySize(&size);
    printf("%dx%d %d\n", size.w, size.h, interlaced);
    SDL_Quit();
    return 0;
}
C
${TEST_CC:-cc} $cflags "$work/display.c" $(pkg-config --cflags --libs sdl-gp2x) -o "$work/display"
out=$(env -u SDL_VIDEODRIVER "$prefix/bin/gp2x-run" "$work/display")
[ "$out" = "320x240 0" ] || { printf 'unexpected output:\n%s\n' "$out" >&2; exit 1; }
