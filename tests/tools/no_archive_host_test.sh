#!/usr/bin/env bash
# no_archive_host_test.sh ROOT - the set-up takes its archives from the
# machine's apt sources: no file of tools/ and not the README names an address
# (a URI with a scheme) or a host of Debian's archives.
set -euo pipefail
root=$1
found=$(cd "$root" && grep -rnIE '[A-Za-z][A-Za-z0-9+.-]*://|[A-Za-z0-9-]+\.debian\.(org|net)' tools README.md || true)
if [ -n "$found" ]; then
  echo "addresses named in the tools or the README:"
  printf '%s\n' "$found" | sed 's/^/  /'
  exit 1
fi
