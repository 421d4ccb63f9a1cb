#!/usr/bin/env bash
# run_refusal.sh CASE GP2X_RUN PROGRAM EXPECT [CASE ARGS...] - runs a copy of
# PROGRAM made as CASE says through gp2x-run and compares the whole
# transcript: EXPECT is "refused" (exit 126, no output, the reason on stderr)
# or "runs" (exit 0 on the GP2X driver). A refusal that advises a command to
# run instead is followed by that command, pasted as it stands, which must
# run the program on the GP2X driver. The copy's path holds spaces, so that
# the advice must quote it.
#   setgid [own]   a set-group-ID copy, its group not the caller's (own: the
#                  caller's own group)
#   setuid         a set-user-ID copy, its owner not the caller
#   plain          the program as it is (a DT_RPATH or DT_RUNPATH is built in)
#   library LIB    the program as it is; the libSDL it would load comes
#                  through the DT_RPATH of its library LIB
#   caps TEXT USER a copy with the file capabilities TEXT (as setcap takes
#                  them), run by USER (root, or another user)
# A case run by another user runs gp2x-run, the system's SDL and the model
# (RUN_REFUSAL_LIBS, the two libraries with ':' between) from copies in a
# folder that user can read, wherever the build lies.
set -uo pipefail

case=$1 gp2x_run=$2 program=$3 expect=$4
shift 4
case_args=$*
name=$(basename "$program")

skip() {
  echo "run_refusal: skipped ($case${case_args:+ $case_args}): $why_skipped"
  exit 77
}

run_as=()
# A folder of the case's own, its arguments in its name: cases of one program
# run side by side (setgid and setgid own would otherwise share a copy).
base=$PWD/refusal-$case${case_args:+-${case_args//[^A-Za-z0-9_+]/_}}-$name
if [ "$case" = caps ]; then
  caps=$1 user=$2
  # Only root can give a file capabilities and run a program as another user.
  why_skipped="only root can set file capabilities and run gp2x-run as $user"
  [ "$(id -u)" = 0 ] || skip
  why_skipped="setcap (Debian's libcap2-bin) is not installed"
  command -v setcap >/dev/null || skip
  if [ "$user" != root ]; then
    why_skipped="there is no user $user to run gp2x-run as"
    uid=$(id -u "$user" 2>/dev/null) && gid=$(id -g "$user") || skip
    why_skipped="setpriv (util-linux) is not installed"
    command -v setpriv >/dev/null || skip
    # With a user's PATH, which names no sbin folder (Debian's getcap lies
    # in /usr/sbin).
    user_path=$(tr : '\n' <<< "$PATH" | grep -v sbin | paste -sd:)
    run_as=(setpriv --reuid="$uid" --regid="$gid" --clear-groups env PATH="$user_path")
    base=$(mktemp -d)
    trap 'rm -rf "$base"' EXIT
    chmod 755 "$base"
    mkdir -p "$base/bin" "$base/lib/sdl-gp2x"
    cp "$gp2x_run" "$base/bin/"
    gp2x_run=$base/bin/gp2x-run
    IFS=: read -ra libs <<< "${RUN_REFUSAL_LIBS:?the libraries to copy for another user}"
    cp -L "${libs[@]}" "$base/lib/sdl-gp2x/"
  fi
fi
copy="$base/my games/$name copy"
rm -rf "$base/my games" "$base/tmp"
mkdir -p "$base/my games" "$base/tmp"
cp "$program" "$copy"

# Runs a command as the case's user, in the folder of the copy, with a
# folder for temporary files of the user's own.
as_user() {
  (cd "$base" && TMPDIR=$base/tmp HOME=$base "${run_as[@]}" "$@")
}
if [ ${#run_as[@]} -gt 0 ]; then
  chown "$uid:$gid" "$base/tmp"
fi

# The command the refusal advises: the program from a copy in a new folder.
q() { printf %q "$1"; }
copy_advice="d=\$(mktemp -d) && cp $(q "$copy") \"\$d\" && $(q "$gp2x_run") \"\$d\"/$(q "$name copy")"

# A group and a user other than the caller's real ones; only root can give
# them to a file, so anyone else skips (77).
other_group=$(getent group games nogroup | cut -d: -f3 | grep -vx "$(id -rg)" | head -n 1)
other_user=$(getent passwd games nobody | cut -d: -f3 | grep -vx "$(id -ru)" | head -n 1)
case $case in
  setgid)
    if [ "${1:-}" = own ]; then
      chgrp "$(id -rg)" "$copy" && chmod g+s "$copy" || exit 1
    else
      why_skipped="only root can give a file a group other than its own"
      chgrp "$other_group" "$copy" 2>/dev/null && chmod g+s "$copy" || skip
    fi
    why="$copy is set-group-ID (group $(stat -c %G "$copy")): the loader ignores LD_LIBRARY_PATH for it, so it would run on Debian's SDL; run a copy without the bit instead: $copy_advice" ;;
  setuid)
    why_skipped="only root can give a file another owner"
    chown "$other_user" "$copy" 2>/dev/null && chmod u+s "$copy" || skip
    why="$copy is set-user-ID (owner $(stat -c %U "$copy")): the loader ignores LD_LIBRARY_PATH for it, so it would run on Debian's SDL; run a copy without the bit instead: $copy_advice" ;;
  plain)
    rpath=$(readelf -d "$copy" | sed -n 's/.*Library rpath: \[\(.*\)\]$/\1/p')
    why="$copy would load $rpath/libSDL-1.2.so.0, not the console's SDL: its DT_RPATH ($rpath) comes before LD_LIBRARY_PATH; relink it without -rpath, or run a copy with the RPATH removed (chrpath -d or patchelf --remove-rpath)" ;;
  library)
    lib=$1
    rpath=$(readelf -d "$lib" | sed -n 's/.*Library rpath: \[\(.*\)\]$/\1/p')
    why="$copy would load $rpath/libSDL-1.2.so.0, not the console's SDL: the DT_RPATH of $lib ($rpath), a library it loads, comes before LD_LIBRARY_PATH; relink that library without -rpath, or run on a copy of it with the RPATH removed (chrpath -d or patchelf --remove-rpath): d=\$(mktemp -d) && cp $(q "$lib") \"\$d\" && chrpath -d \"\$d\"/$(q "$(basename "$lib")") && LD_LIBRARY_PATH=\$d\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH} $(q "$gp2x_run") $(q "$copy")" ;;
  caps)
    why_skipped="the file system of $base holds no file capabilities"
    setcap "$caps" "$copy" 2>/dev/null || skip
    why="$copy has file capabilities ($(getcap "$copy" | sed 's/.* //')): the loader ignores LD_LIBRARY_PATH for it when a user other than root runs it, so it would run on Debian's SDL; run a copy without them instead: $copy_advice" ;;
  *) echo "run_refusal: unknown case $case" >&2; exit 1 ;;
esac

unset SDL_VIDEODRIVER SDL_AUDIODRIVER GP2X_SDL_DIR
runs_out='video driver GP2X, screen 320x240x16 hardware'
failed=0
# Compares the status, standard output and standard error of a run (in
# status, out and err) with the wanted ones; $1 names the run.
compare() {
  if [ "$status" -ne "$want_status" ]; then
    echo "FAIL ($1): exit status $status, not $want_status"
    failed=1
  fi
  if [ "$out" != "$want_out" ]; then
    echo "FAIL ($1): standard output differs"; diff <(echo "$want_out") <(echo "$out") | cat -v
    failed=1
  fi
  if [ "$err" != "$want_err" ]; then
    echo "FAIL ($1): standard error differs"; diff <(echo "$want_err") <(echo "$err") | cat -v
    failed=1
  fi
}

out=$(as_user "$gp2x_run" "$copy" 2>"$base/stderr")
status=$?
err=$(cat "$base/stderr")
if [ "$expect" = refused ]; then
  want_status=126 want_out='' want_err="gp2x-run: $why"
else
  want_status=0 want_out=$runs_out want_err=''
fi
compare gp2x-run

# The advice, pasted into a shell as it stands, runs the program (the one
# for a library's RPATH needs chrpath, which the tests do not install).
if [ "$expect" = refused ] && [ "$case" != library ] && [[ $err == *" instead: "* ]]; then
  out=$(as_user bash -c "${err##* instead: }" 2>"$base/stderr")
  status=$?
  err=$(cat "$base/stderr")
  want_status=0 want_out=$runs_out want_err=''
  compare "the advice"
fi
exit $failed
