#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a temporary prefix (with a blank in its path), checks
# the files and validates the menu entry and the metainfo; then starts the
# installed program the way its menu entry does, with temporary XDG folders,
# and checks that the link handler resolves to Portolan and that the menu entry
# is still seen.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "install_test: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli xdg-mime gio; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

tmp="$(mktemp -d)"
program=""
cleanup() {
    if [[ -n "$program" ]]; then kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

prefix="$tmp/my programs"
cmake --install "$build" --prefix "$prefix" >/dev/null

# Exactly the listed files, nothing else, and the desktop database that the
# install refreshed.
diff -u "$here/installed_files.txt" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' \
    | grep -vx share/applications/mimeinfo.cache | LC_ALL=C sort) \
    || fail "the installed files differ from installed_files.txt"
grep -qx "x-scheme-handler/portolan=org.portolan.Portolan.desktop;" "$prefix/share/applications/mimeinfo.cache" \
    || fail "the install did not refresh the desktop database"
for f in bin/portolan bin/portolan-query bin/portolan-sign bin/portolan-sim; do
    [[ -x "$prefix/$f" ]] || fail "$f is not executable"
done
gzip -t "$prefix"/share/man/man1/*.gz "$prefix/share/doc/portolan/changelog.gz"
for size in 16 22 24 32 48 64 128 256; do
    # The PNG signature, then the header's width and height.
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/org.portolan.Portolan.png"
    [[ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
    [[ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" == "$(printf '%08x%08x' "$size" "$size")" ]] \
        || fail "$png is not $size x $size pixels"
done

entry="$prefix/share/applications/org.portolan.Portolan.desktop"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$prefix/share/metainfo/org.portolan.Portolan.metainfo.xml"
# The path holds a blank, so the rules ask for quotes around it.
grep -qxF "Exec=\"$prefix/bin/portolan\" -url %u" "$entry" || fail "unexpected Exec line: $(grep ^Exec= "$entry")"
grep -qx "Categories=Game;Network;" "$entry" || fail "no Categories"
grep -qx "MimeType=x-scheme-handler/portolan;" "$entry" || fail "no MimeType"

if command -v man >/dev/null; then
    for page in "$prefix"/share/man/man1/*.gz; do
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
        [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
    done
fi

# A user's first start, from the menu: the launcher drops %u and leaves -url
# last. A master on a closed loopback port keeps the run off the network.
export HOME="$tmp/home"
export XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config"
export XDG_DATA_DIRS="$prefix/share" XDG_CONFIG_DIRS="$tmp/system-config"
export QT_QPA_PLATFORM=offscreen GIO_USE_VFS=local
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$HOME"
"$prefix/bin/portolan" -master 127.0.0.1:9 -url >"$tmp/program.log" 2>&1 &
program=$!
link_entry="$XDG_DATA_HOME/applications/portolan-link-handler.desktop"
for _ in $(seq 600); do
    [[ -f "$link_entry" && -f "$XDG_CONFIG_HOME/mimeapps.list" ]] && break
    kill -0 "$program" 2>/dev/null || fail "the installed program ended: $(cat "$tmp/program.log")"
    sleep 0.05
done
[[ -f "$XDG_CONFIG_HOME/mimeapps.list" ]] || fail "the installed program registered nothing"
kill -0 "$program" 2>/dev/null || fail "the program did not stay up as a browser"
kill "$program"
wait "$program" 2>/dev/null || true
program=""

handler="$(xdg-mime query default x-scheme-handler/portolan)"
[[ "$handler" == portolan-link-handler.desktop ]] || fail "xdg-mime names '$handler'"
grep -qx "Name=Portolan" "$link_entry" || fail "the link entry does not name Portolan"
grep -qxF "Exec=\"$prefix/bin/portolan\" -url %u" "$link_entry" || fail "the link entry starts $(grep ^Exec= "$link_entry")"
grep -qx "Icon=org.portolan.Portolan" "$link_entry" || fail "the link entry has no installed icon"

# The menu entry is neither hidden by a user entry of its name nor dropped:
# GLib, which menus use, still lists it next to the link entry.
[[ ! -e "$XDG_DATA_HOME/applications/org.portolan.Portolan.desktop" ]] || fail "a user entry hides the menu entry"
listed="$(gio mime x-scheme-handler/portolan)"
grep -q "org.portolan.Portolan.desktop" <<<"$listed" || fail "the menu entry is not listed: $listed"
grep -q "portolan-link-handler.desktop" <<<"$listed" || fail "the link entry is not listed: $listed"

# The user's desktop database learns the link entry, where the tool exists.
if command -v update-desktop-database >/dev/null; then
    cache="$XDG_DATA_HOME/applications/mimeinfo.cache"
    for _ in $(seq 400); do
        grep -qs "portolan-link-handler.desktop" "$cache" && break
        sleep 0.05
    done
    grep -q "^x-scheme-handler/portolan=portolan-link-handler.desktop;" "$cache" || fail "mimeinfo.cache was not refreshed"
fi
echo "install_test: ok"
