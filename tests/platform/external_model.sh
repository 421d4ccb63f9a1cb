#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs a small C program
# against the console model with nothing but `pkg-config --cflags --libs
# mmsp2-model` (and the sanitizer flags of a sanitizer build).
set -euo pipefail
build=$1 prefix=$2 cflags=${3:-}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name mmsp2-model.pc | head -n 1)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/program.c" <<'C'
#include <console_io.h>
#include <mmsp2_model.h>
#include <fcntl.h>
#include <stdio.h>
int main(void)
{
    unsigned short value = 0;
    mmsp2_set_battery(700);
    console_read(console_open("/dev/batt", O_RDONLY), &value, sizeof value);
    printf("%u %04X\n", value, mmsp2_io_peek(0x904));
    return 0;
}
C
${TEST_CC:-cc} $cflags "$work/program.c" $(pkg-config --cflags --libs mmsp2-model) -o "$work/program"
out=$(${TEST_RUN:-} "$work/program")
[ "$out" = "700 AFFF" ] || { printf 'unexpected output:\n%s\n' "$out" >&2; exit 1; }
