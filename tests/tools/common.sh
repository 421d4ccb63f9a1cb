# Sourced by the tools' tests: the machine's release codename, a work folder
# removed at exit, and check NAME EXPECTED GOT, which counts the cases and
# shows the difference of a failed one.
codename=$(sed -n 's/^VERSION_CODENAME=["'\'']\{0,1\}\([^"'\'']*\).*/\1/p' /etc/os-release | head -n 1)
[ -n "$codename" ] || { echo "no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0 cases=0
check() {
  cases=$((cases + 1))
  if [ "$3" != "$2" ]; then
    failures=$((failures + 1))
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/  /' || true
  fi
}

# The closing line, and the exit status.
finish() {
  echo "$((cases - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
