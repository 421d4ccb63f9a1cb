#!/usr/bin/env bash
# run_refusal.sh CASE GP2X_RUN PROGRAM EXPECT - runs a copy of PROGRAM made as
# CASE says through gp2x-run and compares the whole transcript: EXPECT is
# "refused" (exit 126, no output, the reason on stderr) or "runs" (exit 0 on
# the GP2X driver). The copy lies at a fixed path in the working folder, so
# the message is known in full.
#   setgid  a set-group-ID copy, its group not the caller's
#   setuid  a set-user-ID copy, its owner not the caller
#   plain   the program as it is (a DT_RPATH or DT_RUNPATH is built in)
set -uo pipefail

case=$1 gp2x_run=$2 program=$3 expect=$4
name=$(basename "$program")
copy=$PWD/refusal-$case-$name/$name
rm -rf "${copy%/*}"
mkdir -p "${copy%/*}"
cp "$program" "$copy"

# A group and a user other than the caller's real ones; only root can give
# them to a file it does not own, so anyone else skips (77).
other_group=$(getent group games nogroup | cut -d: -f3 | grep -vx "$(id -rg)" | head -n 1)
other_user=$(getent passwd games nobody | cut -d: -f3 | grep -vx "$(id -ru)" | head -n 1)
case $case in
  setgid)
    chgrp "$other_group" "$copy" 2>/dev/null && chmod g+s "$copy" || exit 77
    why="$copy is set-group-ID (group $(stat -c %G "$copy")): the loader ignores LD_LIBRARY_PATH for it, so it would run on Debian's SDL; run a copy without the bit instead: cp $copy /tmp/x && gp2x-run /tmp/x" ;;
  setuid)
    chown "$other_user" "$copy" 2>/dev/null && chmod u+s "$copy" || exit 77
    why="$copy is set-user-ID (owner $(stat -c %U "$copy")): the loader ignores LD_LIBRARY_PATH for it, so it would run on Debian's SDL; run a copy without the bit instead: cp $copy /tmp/x && gp2x-run /tmp/x" ;;
  plain)
    rpath=$(readelf -d "$copy" | sed -n 's/.*Library rpath: \[\(.*\)\]$/\1/p')
    why="$copy would load $rpath/libSDL-1.2.so.0, not the console's SDL: its DT_RPATH ($rpath) comes before LD_LIBRARY_PATH; relink it without -rpath, or run a copy with the RPATH removed (chrpath -d or patchelf --remove-rpath)" ;;
  *) echo "run_refusal: unknown case $case" >&2; exit 1 ;;
esac

unset SDL_VIDEODRIVER SDL_AUDIODRIVER
out=$("$gp2x_run" "$copy" 2>"${copy%/*}/stderr")
status=$?
err=$(cat "${copy%/*}/stderr")
if [ "$expect" = refused ]; then
  want_status=126 want_out='' want_err="gp2x-run: $why"
else
  want_status=0 want_out='video driver GP2X, screen 320x240x16 hardware' want_err=''
fi
failed=0
if [ "$status" -ne "$want_status" ]; then
  echo "FAIL: exit status $status, not $want_status"
  failed=1
fi
if [ "$out" != "$want_out" ]; then
  echo "FAIL: standard output differs"; diff <(echo "$want_out") <(echo "$out") | cat -v
  failed=1
fi
if [ "$err" != "$want_err" ]; then
  echo "FAIL: standard error differs"; diff <(echo "$want_err") <(echo "$err") | cat -v
  failed=1
fi
exit $failed
