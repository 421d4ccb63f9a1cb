#!/usr/bin/env bash
# console_install.sh PREFIX SYSROOT - checks what tools/console-build installed
# in PREFIX: every program and library is 32-bit ARM code for the soft-float
# EABI, holds no instruction that the console's ARMv4T lacks, has its
# division and floating-point helpers inside it, asks for no executable
# stack and links no model; the system's SDL exports every function and
# variable of Debian's armel libSDL and the video driver's three extra
# functions; and a C program outside the tree builds against PREFIX with the
# cross compiler, both with pkg-config and with sdl-config, as a game's
# Makefile would, and names no folder of the build machine to find its
# libraries.
set -euo pipefail
prefix=$1 sysroot=$2
scan=$(cd "$(dirname "$0")/../.." && pwd)/tools/armv4t-scan
failed=0
fail() { echo "console install: $*" >&2; failed=1; }

for f in include/vantrel.h include/sdl-gp2x/gp2x_video.h include/sdl-gp2x/SDL.h \
         lib/pkgconfig/vantrel.pc lib/pkgconfig/sdl.pc lib/pkgconfig/sdl-gp2x.pc bin/sdl-config \
         lib/sdl-gp2x/libSDL-1.2.so.0 lib/vantrel-demo/{image.bmp,font.ttf,music.mp3,sound.wav}; do
  [ -e "$prefix/$f" ] || fail "$f is missing"
done

mapfile -t elves < <(find "$prefix" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
[ ${#elves[@]} -ge 3 ] || fail "only ${#elves[@]} ELF files installed"
for f in "${elves[@]}"; do
  header=$(readelf -h "$f")
  grep -q 'Machine: *ARM' <<<"$header" || fail "$f is not ARM code"
  grep -q 'Class: *ELF32' <<<"$header" || fail "$f is not 32-bit"
  grep -q 'Version5 EABI, soft-float ABI' <<<"$header" || fail "$f is not soft-float EABI"
  if readelf -d "$f" | grep -q 'NEEDED.*mmsp2' || nm -D "$f" | grep -q mmsp2_; then
    fail "$f links the model"
  fi
  status=0
  scanned=$("$scan" "$f" 2>&1) || status=$?
  if [ $status -eq 1 ]; then
    fail "$f holds instructions that ARMv4T lacks:"$'\n'"$scanned"
  elif [ $status -ne 0 ]; then
    fail "$f cannot be scanned: $scanned"
  fi
  readelf -lW "$f" | grep -q 'GNU_STACK.* RW  ' || fail "$f does not ask for a non-executable stack"
  # The helpers of Debian's libgcc_s.so.1 use clz; ours are linked in. Of
  # libgcc_s only the unwinder is used.
  helpers=$(nm -D --undefined-only "$f" | awk '$2 ~ /@GCC_/ { print $2 }' |
            grep -vE '^(_Unwind_|__aeabi_unwind_cpp_pr|__gcc_personality_v0)' || true)
  [ -z "$helpers" ] || fail "$f takes helpers from Debian's libgcc at run time: $(echo $helpers)"
done
[ -z "$(find "$prefix" -name '*mmsp2*' -o -name gp2x-run)" ] || fail "the model or gp2x-run is installed"

# Names that the linker defines (_edata and the like) are left out; Debian's
# X11_KeyToUnicode belongs to its X11 video driver, which the
# console's SDL does not have.
exports() { nm -D --defined-only "$1" | awk 'NF == 3 && $2 ~ /[DGRTVW]/ && $3 !~ /^_/ { print $3 }'; }
missing=$(LC_ALL=C comm -23 \
  <({ exports "$sysroot/usr/lib/arm-linux-gnueabi/libSDL-1.2.so.0"
      printf '%s\n' GP2X_SetExpandColours GP2X_GetDisplaySize GP2X_SetDisplayWindow; } | LC_ALL=C sort -u) \
  <(exports "$prefix/lib/sdl-gp2x/libSDL-1.2.so.0" | LC_ALL=C sort -u) | grep -vx X11_KeyToUnicode || true)
[ -z "$missing" ] || fail "the system's SDL does not export: $(echo $missing)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/game.c" <<'C'
#include <SDL.h>
#include <gp2x_video.h>
#include <vantrel.h>
int main(void)
{
    SDL_Rect size;
    if (!video_init(320, 240, 16))
        return 1;
    GP2X_GetDisplaySize(&size);
    video_quit();
    return 0;
}
C
cc="arm-linux-gnueabi-gcc -mcpu=arm920t -marm -mfloat-abi=soft --sysroot=$sysroot"
export PKG_CONFIG_SYSROOT_DIR=$sysroot
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$sysroot/usr/lib/arm-linux-gnueabi/pkgconfig:$sysroot/usr/share/pkgconfig
# The README's recipe: the game finds the library and the console SDL in lib/
# and lib/sdl-gp2x/ beside it.
$cc "$work/game.c" $(pkg-config --cflags --libs vantrel sdl-gp2x) -Wl,-rpath,'$ORIGIN/lib:$ORIGIN/lib/sdl-gp2x' \
  -o "$work/game-pc" || fail "a program does not build with pkg-config"
# With sdl-config, the companion libraries' headers come from the sysroot.
$cc "$work/game.c" $("$prefix/bin/sdl-config" --cflags) -I"$prefix/include" -I"$sysroot/usr/include/SDL" \
  -L"$prefix/lib" -lvantrel $("$prefix/bin/sdl-config" --libs) -o "$work/game-config" ||
  fail "a program does not build with sdl-config"
[ "$("$prefix/bin/sdl-config" --version)" = 1.2.15 ] || fail "sdl-config --version is not 1.2.15"
for game in game-pc game-config; do
  [ -f "$work/$game" ] || continue
  paths=$(readelf -d "$work/$game" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  expected=
  [ $game = game-pc ] && expected='$ORIGIN/lib:$ORIGIN/lib/sdl-gp2x'
  [ "$paths" = "$expected" ] || fail "$game has the run-time path [$paths], not [$expected]"
done
exit $failed
