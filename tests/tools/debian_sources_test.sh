#!/usr/bin/env bash
# debian_sources_test.sh TOOLS - tools/debian-sources on a table of apt source
# set-ups, each in a folder of the test's own that apt reads as its Dir::Etc
# (APT_CONFIG), with Release files laid in its lists where a case has them.
# Each case's whole transcript (standard output, standard error, exit status)
# is compared. No archive is reached.
#
# A case is "=== NAME", then sections: "--- PATH" (a file of the set-up, under
# etc/ or lists/), "--- run" (the tool's arguments, one line) and "--- out"
# (the transcript). @C@ stands for the machine's release codename, @W@ for
# the case's folder, @A@ for the machine's architecture.
set -euo pipefail
tools=$1
. "$(dirname "$0")/common.sh"

run_case() {
  local name=$1 dir=$work/case args expected got
  args=$(cat "$dir/sections/run")
  expected=$(cat "$dir/sections/out")
  set +e
  got=$(cd "$dir" && APT_CONFIG=$dir/apt.conf bash "$tools/debian-sources" $args 2>&1; echo "exit $?")
  set -e
  check "$name" "$expected" "$got"
  if [ -f "$dir/sections/then" ]; then
    # The file written, then apt's view of the source indexes: apt reads the
    # set-up's sources, that file included, without a complaint.
    got=$(cat "$dir/etc/sources.list.d/vantrel-deb-src.sources"; echo "(apt)"
          APT_CONFIG=$dir/apt.conf apt-get indextargets --no-release-info \
            --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Sources' 2>&1 | sort -u
          echo "exit ${PIPESTATUS[0]}")
    check "$name (then)" "$(cat "$dir/sections/then")" "$got"
    # A second run finds the file as it should be and leaves it.
    got=$(cd "$dir" && APT_CONFIG=$dir/apt.conf bash "$tools/debian-sources" $args 2>&1; echo "exit $?")
    check "$name (again)" "exit 0" "$got"
  fi
}

new_case() {
  local dir=$work/case
  rm -rf "$dir"
  mkdir -p "$dir/etc/sources.list.d" "$dir/etc/apt.conf.d" "$dir/lists/partial" "$dir/cache" "$dir/sections"
  cat > "$dir/apt.conf" <<CONF
Dir::Etc "$dir/etc";
Dir::State::lists "$dir/lists";
Dir::Cache "$dir/cache";
CONF
}

arch=$(dpkg --print-architecture)
substitute() { sed -e "s|@C@|$codename|g" -e "s|@W@|$work/case|g" -e "s|@A@|$arch|g"; }

name= section=
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '=== '*)
      [ -z "$name" ] || run_case "$name"
      name=${line#=== }; section=; new_case ;;
    '--- '*)
      section=$(printf '%s\n' "${line#--- }" | substitute)
      case $section in
        run|out|then) target=$work/case/sections/$section ;;
        *) target=$work/case/$section ;;
      esac
      mkdir -p "$(dirname "$target")"; : > "$target" ;;
    *)
      [ -n "$section" ] && printf '%s\n' "$line" | substitute >> "$target" ;;
  esac
done < "$(dirname "$0")/debian_sources_cases.txt"
[ -z "$name" ] || run_case "$name"

finish
