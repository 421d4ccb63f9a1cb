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
# libraries. The pkg-config game divides, computes in floating point and
# counts bits, and must come out ARMv4T code too, with a sysroot at any depth.
set -euo pipefail
prefix=$1 sysroot=$2
scan=$(cd "$(dirname "$0")/../.." && pwd)/tools/armv4t-scan
failed=0
fail() { echo "console install: $*" >&2; failed=1; }

for f in include/vantrel.h include/sdl-gp2x/gp2x_video.h include/sdl-gp2x/SDL.h \
         lib/libvantrel-armv4t-helpers.a lib/pkgconfig/vantrel.pc lib/pkgconfig/sdl.pc lib/pkgconfig/sdl-gp2x.pc bin/sdl-config \
         lib/sdl-gp2x/libSDL-1.2.so.0 lib/vantrel-demo/{image.bmp,font.ttf,music.mp3,sound.wav}; do
  [ -e "$prefix/$f" ] || fail "$f is missing"
done

mapfile -t elves < <(find "$prefix" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
[ ${#elves[@]} -ge 3 ] || fail "only ${#elves[@]} ELF files installed"
# What every ARM program and library for the console must be.
check_elf() {
  local f=$1 header status scanned helpers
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
}
for f in "${elves[@]}"; do
  check_elf "$f"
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
# The helpers archive that a game links after its own libraries is ARMv4T
# code throughout.
mkdir "$work/helpers"
if (cd "$work/helpers" && ar x "$prefix/lib/libvantrel-armv4t-helpers.a"); then
  status=0
  scanned=$("$scan" "$work"/helpers/*.o 2>&1) || status=$?
  [ $status -eq 0 ] || fail "the helpers archive does not scan clean (status $status):"$'\n'"$scanned"
else
  fail "the helpers archive cannot be read"
fi

# The game divides, computes in floating point and counts bits on values that
# the compiler cannot know, so that each takes its helper from libgcc.
cat > "$work/game.c" <<'C'
#include <SDL.h>
#include <gp2x_video.h>
#include <vantrel.h>
volatile int i32;
volatile unsigned u32;
volatile long long i64;
volatile unsigned long long u64;
volatile float f32;
volatile double f64;
int main(int argc, char **argv)
{
    SDL_Rect size;
    (void)argv;
    i32 = 320 / (argc + 1) + 240 % (argc + 2);
    u32 = 4000000000u / (unsigned)(argc + 2) + 7u % (unsigned)argc;
    i64 = -123456789012345LL / (argc + 3) + 98765432109LL % (argc + 1);
    u64 = 18000000000000000000ULL / (unsigned)(argc + 4) + u64 % (unsigned)(argc + 5);
    f32 = (f32 + argc) * 1.5f / (f32 - 2.0f) - (float)i32 + (float)u32 + (float)i64 + (float)u64;
    f64 = (f64 + argc) * 1.5 / (f64 - 2.0) - (double)i32 + (double)u32 + (double)i64 + (double)u64 + f32;
    i32 = (int)f32 + (int)f64 + (f32 < f64) + (f64 == 0.5) + (f32 >= 2.0f) + __builtin_isnan(f64);
    u32 = (unsigned)f32 + (unsigned)f64;
    i64 = (long long)f32 + (long long)f64;
    u64 = (unsigned long long)f32 + (unsigned long long)f64;
    f32 = (float)f64;
    i32 = __builtin_clz(u32 | 1) + __builtin_ctz(u32 | 1) + __builtin_ffs(i32) + __builtin_clrsb(i32)
        + __builtin_popcount(u32) + __builtin_parity(u32)
        + __builtin_clzll(u64 | 1) + __builtin_ctzll(u64 | 1) + __builtin_ffsll(i64) + __builtin_clrsbll(i64)
        + __builtin_popcountll(u64) + __builtin_parityll(u64);
    if (!video_init(320, 240, 16))
        return 1;
    GP2X_GetDisplaySize(&size);
    video_quit();
    return i32 & 1;
}
C
cc="arm-linux-gnueabi-gcc -mcpu=arm920t -marm -mfloat-abi=soft"
# The README's recipe: the game finds the library and the console SDL in lib/
# and lib/sdl-gp2x/ beside it. The .pc files must give PREFIX's folders
# wherever the sysroot lies, so pkg-config runs on this sysroot and on two
# others, one deeper and one shallower, whose entries lead to its own (the
# compiler keeps this one: the linker takes the C library's scripts as lying
# outside a sysroot that reaches them through links).
deeper=$work/deeper$sysroot shallower=$work/s
for other in "$deeper" "$shallower"; do
  mkdir -p "$other"
  for entry in "$sysroot"/*; do ln -s "$entry" "$other/"; done
done
games=() n=0
for root in "$sysroot" "$deeper" "$shallower"; do
  game=game-pc$n n=$((n + 1))
  flags=$(PKG_CONFIG_SYSROOT_DIR=$root \
          PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$root/usr/lib/arm-linux-gnueabi/pkgconfig:$root/usr/share/pkgconfig \
          pkg-config --cflags --libs vantrel sdl-gp2x)
  if $cc --sysroot="$sysroot" "$work/game.c" $flags -Wl,-rpath,'$ORIGIN/lib:$ORIGIN/lib/sdl-gp2x' -o "$work/$game"; then
    games+=("$game")
  else
    fail "a program does not build with pkg-config on the sysroot $root, which gives: $flags"
  fi
done
# With sdl-config, the companion libraries' headers come from the sysroot, and
# the helpers archive follows the game's own libraries.
if $cc --sysroot="$sysroot" "$work/game.c" $("$prefix/bin/sdl-config" --cflags) -I"$prefix/include" \
     -I"$sysroot/usr/include/SDL" -L"$prefix/lib" -lvantrel $("$prefix/bin/sdl-config" --libs) \
     "$prefix/lib/libvantrel-armv4t-helpers.a" -Wl,--exclude-libs,libvantrel-armv4t-helpers.a \
     -o "$work/game-config"; then
  games+=(game-config)
else
  fail "a program does not build with sdl-config"
fi
[ "$("$prefix/bin/sdl-config" --version)" = 1.2.15 ] || fail "sdl-config --version is not 1.2.15"
for game in "${games[@]}"; do
  check_elf "$work/$game"
  paths=$(readelf -d "$work/$game" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  expected=
  [ $game = game-config ] || expected='$ORIGIN/lib:$ORIGIN/lib/sdl-gp2x'
  [ "$paths" = "$expected" ] || fail "$game has the run-time path [$paths], not [$expected]"
done
exit $failed
