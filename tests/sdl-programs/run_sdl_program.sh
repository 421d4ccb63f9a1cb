#!/usr/bin/env bash
# run_sdl_program.sh [--script F] [--steps WORDS] [--output F] [--snapshot F] SECONDS CHECKER GP2X_RUN PROGRAM ARGS...
# Runs an SDL program with gp2x-run over the console model, sends it SIGINT
# SECONDS after the model started in it (in SDL_Init; SDL makes the signal a
# quit event; counting from there keeps a slow start under a checker or on a
# loaded host out of it) and passes when it ended with exit 0, the model
# counted no violation and the checker found no invalid access. CHECKER is valgrind:PATH (run under it),
# asan (the drivers and the model are sanitized) or none.
#   --script F    the button script (MMSP2_SCRIPT)
#   --steps WORDS button words that a program linked with poll_pacer.c sets
#                 at its own polls (SDL_PROGRAM_STEPS); it sends itself the
#                 SIGINT after the last, so SECONDS is not waited for
#   --output F    the whole standard output the program must print
#   --snapshot F  a PNG the script saves, which must show a picture (more
#                 than one colour)
set -uo pipefail

script='' steps='' expected='' snapshot=''
while [ $# -gt 0 ]; do
  case $1 in
    --script) script=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --output) expected=$2; shift 2 ;;
    --snapshot) snapshot=$2; shift 2 ;;
    *) break ;;
  esac
done
seconds=$1 checker=$2 gp2x_run=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/stdout err=$work/stderr ready=$work/started.png

export MMSP2_REPORT_VIOLATIONS=1
unset SDL_VIDEODRIVER # the GP2X driver, whatever the caller's environment
# The script, and a snapshot at frame 0 (the model's start, in SDL_Init) that
# says the program is up.
if [ -n "$script" ]; then cat "$script" >"$work/script"; fi
echo "0 snapshot $ready" >>"$work/script"
export MMSP2_SCRIPT=$work/script
if [ -n "$steps" ]; then export SDL_PROGRAM_STEPS=$steps; fi
if [ -n "$snapshot" ]; then rm -f "$snapshot"; fi
wrap=()
case $checker in
  valgrind:*)
    valgrind=${checker#valgrind:}
    if ! command -v "$valgrind" >/dev/null; then
      echo "run_sdl_program: valgrind is not installed (tools/setup installs it)" >&2
      exit 1
    fi
    wrap=("$valgrind" --quiet --error-exitcode=99) ;;
  asan)
    # What is checked is invalid access: SDL's test programs leave some of
    # what they load unfreed at exit.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} ;;
  none) ;;
  *) echo "run_sdl_program: unknown checker $checker" >&2; exit 1 ;;
esac

# timeout passes the SIGINT sent to it on to the program; on its own it sends
# one after 120 s, for a program that never starts the model. --foreground:
# otherwise timeout sends the signal to the program and then to its whole
# process group, and a second SIGINT that arrives once SDL_Quit has put the
# default action back (valgrind delivers signals late) kills the program.
timeout --foreground -k 30 --preserve-status -s INT 120 "$gp2x_run" "${wrap[@]}" "$@" >"$out" 2>"$err" &
run=$!
for ((tenths = 0; tenths < 600; ++tenths)); do
  if [ -e "$ready" ] || ! kill -0 "$run" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$steps" ]; then
  sleep "$seconds"
  kill -INT "$run" 2>/dev/null
fi
wait "$run"
status=$?
echo "--- standard output"; cat "$out"
echo "--- standard error"; cat "$err"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "mmsp2 model: 0 violations" "$err" || fail "the model did not report 0 violations"
if [ -n "$expected" ] && ! diff -u "$expected" "$out"; then
  fail "standard output differs from $expected"
fi
if [ -n "$snapshot" ]; then
  colours=$(pngtopnm "$snapshot" 2>/dev/null | ppmhist -noheader 2>/dev/null | wc -l)
  [ "$colours" -gt 1 ] || fail "the snapshot $snapshot is missing or shows one colour"
fi
exit $failed
