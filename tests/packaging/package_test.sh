#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the Debian package from the built tree with scripts/package (which
# fails on lintian errors) and checks its dependencies and its files.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "package_test: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

deb="$("$here/../../scripts/package" --no-build --out "$tmp" "$build")"
[[ -f "$deb" ]] || fail "no package made"
[[ "$(basename "$deb")" == portolan_*_amd64.deb || "$(basename "$deb")" == portolan_*_"$(dpkg --print-architecture)".deb ]] \
    || fail "unexpected name $deb"

info="$(dpkg-deb --info "$deb")"
depends="$(dpkg-deb --field "$deb" Depends)"
# What the programs link, found by dpkg-shlibdeps; Qt's xcb and SVG plug-ins
# come with libqt6gui6 and libqt6svg6.
names="$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsodium23; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
[[ "$(dpkg-deb --field "$deb" Package)" == portolan ]] || fail "$info"
[[ -n "$(dpkg-deb --field "$deb" Description)" ]] || fail "no description"

# The package holds exactly the installed files under /usr, owned by root, and
# its programs are stripped and executable.
contents="$(dpkg-deb --contents "$deb")"
diff -u <(sed 's|^|/usr/|' "$here/installed_files.txt") \
    <(awk '$1 !~ /^d/ { print substr($6, 2) }' <<<"$contents" | LC_ALL=C sort) \
    || fail "the package's files differ from installed_files.txt"
awk '$2 != "root/root" { exit 1 }' <<<"$contents" || fail "files not owned by root"
for program in portolan portolan-query portolan-sign portolan-sim; do
    grep -qE "^-rwxr-xr-x .* \./usr/bin/$program$" <<<"$contents" || fail "/usr/bin/$program is not 0755"
done
dpkg-deb -x "$deb" "$tmp/root"
grep -qx "Exec=/usr/bin/portolan -url %u" "$tmp/root/usr/share/applications/org.portolan.Portolan.desktop" \
    || fail "the menu entry does not start /usr/bin/portolan"
# The licence: Debian's machine-readable copyright file names it for every
# file and points at the system's copy of its text; the metainfo names it too,
# and this build, like every packaged one, does not offer to update itself.
copyright="$tmp/root/usr/share/doc/portolan/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    || fail "the copyright file is not in the machine-readable format"
grep -A2 -x "Files: \*" "$copyright" | grep -qx "License: GPL-2+" || fail "the copyright file does not name GPL-2+ for all files"
awk 'previous == "" && $0 == "License: GPL-2+" { getline; found = /^ / } { previous = $0 } END { exit !found }' \
    "$copyright" || fail "the copyright file has no GPL-2+ licence paragraph with its text"
grep -q "/usr/share/common-licenses/GPL-2" "$copyright" || fail "the copyright file does not point at the licence text"
metainfo="$tmp/root/usr/share/metainfo/org.portolan.Portolan.metainfo.xml"
grep -qF "<project_license>GPL-2.0-or-later</project_license>" "$metainfo" || fail "the metainfo names no project licence"
if grep -qi "updates itself" "$metainfo"; then fail "the packaged metainfo claims a self-update"; fi
# German: the translation inside the program (its resource name; the content
# may be compressed), the menu entry's and the metainfo's texts.
LC_ALL=C grep -qaP '\x00p\x00o\x00r\x00t\x00o\x00l\x00a\x00n\x00_\x00d\x00e\x00\.\x00q\x00m' "$tmp/root/usr/bin/portolan" \
    || fail "/usr/bin/portolan carries no German translation"
for key in "Name[de]" "Comment[de]" "Keywords[de]"; do
    grep -qF "$key=" "$tmp/root/usr/share/applications/org.portolan.Portolan.desktop" || fail "the menu entry has no $key"
done
for element in summary p li; do
    grep -qF "<$element xml:lang=\"de\">" "$metainfo" || fail "the metainfo has no German $element"
done
complaints="$(grep -iE "licen[cs]e|copyright" "$tmp/lintian.log" || true)"
[[ -z "$complaints" ]] || fail "lintian complains about the licence: $complaints"
# Stripping must keep the build number that the update check reads, read the
# way the program reads it (readelf rejects a note padded past its size).
sign="$build/bin/portolan-sign"
for program in portolan portolan-query portolan-sign portolan-sim; do
    built="$("$sign" build "$build/bin/$program")" || fail "$build/bin/$program carries no build number"
    packaged="$("$sign" build "$tmp/root/usr/bin/$program")" || fail "/usr/bin/$program lost its build number"
    [[ "$packaged" == "$built" ]] || fail "/usr/bin/$program carries build $packaged, not $built"
done
echo "package_test: ok"
