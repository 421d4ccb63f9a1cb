#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs a small C program
# with nothing but `pkg-config --cflags --libs vantrel` (and the sanitizer flags
# of a sanitizer build, whose library needs their runtime).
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
cc $cflags "$work/program.c" $(pkg-config --cflags --libs vantrel) -o "$work/program"
out=$("$work/program")
expected=$'Initializating SDL...\t\t\t\tOK\nSetting video mode...\t\t\t\tOK'
[ "$out" = "$expected" ] || { printf 'unexpected output:\n%s\n' "$out" >&2; exit 1; }
