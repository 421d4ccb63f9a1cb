#!/usr/bin/env bash
# armel_sysroot_test.sh TOOLS - tools/armel-sysroot on a machine whose apt
# sources (a folder of the test's own, apt's Dir::Etc through APT_CONFIG) name a
# local archive on disk: the sysroot is made from that archive and no other,
# and a second run does nothing. Then VANTREL_ARMEL_ARCHIVE names an archive
# in place of the machine's, which has none of Debian's, and the error names
# it. The archive holds a small armel package for each name that the sysroot
# asks for.
set -euo pipefail
tools=$1
. "$(dirname "$0")/common.sh"

packages=$(sed -n '/^packages=(/,/)/p' "$tools/armel-sysroot" | tr -d '()' | sed 's/packages=//' | xargs)
mirror=$work/mirror
mkdir -p "$mirror/pool" "$mirror/dists/$codename/main/binary-armel"
for p in $packages; do
  mkdir -p "$work/deb/$p/DEBIAN" "$work/deb/$p/usr/share/archive-test"
  printf 'Package: %s\nVersion: 1\nArchitecture: armel\nMaintainer: test <test@example.org>\nDescription: %s for the test\n' \
    "$p" "$p" > "$work/deb/$p/DEBIAN/control"
  echo "$p" > "$work/deb/$p/usr/share/archive-test/$p"
  dpkg-deb --root-owner-group -Zgzip --build "$work/deb/$p" "$mirror/pool/${p}_1_armel.deb" >/dev/null
done
(cd "$mirror" && dpkg-scanpackages -a armel pool /dev/null 2>/dev/null) > "$mirror/dists/$codename/main/binary-armel/Packages"
packages_file=main/binary-armel/Packages
{
  printf 'Origin: Debian\nLabel: Debian\nSuite: %s\nCodename: %s\nArchitectures: armel\nComponents: main\nSHA256:\n' "$codename" "$codename"
  printf ' %s %s %s\n' "$(sha256sum < "$mirror/dists/$codename/$packages_file" | cut -d' ' -f1)" \
    "$(stat -c %s "$mirror/dists/$codename/$packages_file")" "$packages_file"
} > "$mirror/dists/$codename/Release"

machine=$work/machine
mkdir -p "$machine/etc/sources.list.d" "$machine/etc/apt.conf.d" "$machine/lists" "$machine/cache"
cat > "$machine/apt.conf" <<CONF
Dir::Etc "$machine/etc";
Dir::State::lists "$machine/lists";
Dir::Cache "$machine/cache";
CONF
cat > "$machine/etc/sources.list" <<SRC
deb http://vendor.example/node nodistro main
deb [trusted=yes] file:$mirror $codename main
SRC
export APT_CONFIG=$machine/apt.conf

got=$(bash "$tools/armel-sysroot" "$work/cache" 2>&1; echo "exit $?")
check "the sysroot from the machine's local archive" "armel-sysroot: fetching the armel package lists from file:$mirror/
armel-sysroot: downloading $packages and their dependencies (armel)
armel-sysroot: 10 packages unpacked in $work/cache/sysroot
exit 0" "$got"
check "the sysroot holds each package of that archive" "$(printf '%s\n' $packages | sort)" \
  "$(ls "$work/cache/sysroot/usr/share/archive-test" 2>&1)"
got=$(bash "$tools/armel-sysroot" "$work/cache" 2>&1; echo "exit $?")
check "a second run, with the same sources, does nothing" "exit 0" "$got"

# The machine's sources serve no Debian archive; the one named in their place is missing.
echo "deb http://vendor.example/node nodistro main" > "$machine/etc/sources.list"
got=$(VANTREL_ARMEL_ARCHIVE=file:$work/elsewhere bash "$tools/armel-sysroot" "$work/cache" 2>&1; echo "exit $?")
check "an archive named in place of the machine's, missing" "armel-sysroot: fetching the armel package lists from file:$work/elsewhere
armel-sysroot: cannot fetch the armel package lists from file:$work/elsewhere for the armel sysroot:
  E: The repository 'copy:$work/elsewhere $codename Release' does not have a Release file.
  E: The repository 'copy:$work/elsewhere $codename-updates Release' does not have a Release file.
exit 1" "$got"
check "the sysroot made before stays" "$(printf '%s\n' $packages | sort)" \
  "$(ls "$work/cache/sysroot/usr/share/archive-test" 2>&1)"

finish
