#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one end-to-end check (a Python script and its arguments) the way a user
# sees the program: in a private X server with a window manager, on a private
# session bus with the accessibility bus, so that the script can read the
# windows through AT-SPI and drive them with xdotool.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb dbus-run-session openbox xdotool xprop /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "run_in_x: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

# The X server picks a free display itself and names it: two runs started
# together never share one, as they can with a display chosen beforehand.
work="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "run_in_x: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

status=0
RUN_IN_X_LOG="$work/openbox.log" dbus-run-session -- sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    openbox --sm-disable >"$RUN_IN_X_LOG" 2>&1 &
    wm=$!
    # Checks activate windows, which only works once the window manager
    # has said that it can; on a busy machine that takes a while. One that
    # ended at start is started again.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW" && break
        if ! kill -0 "$wm" 2>/dev/null; then
            openbox --sm-disable >>"$RUN_IN_X_LOG" 2>&1 &
            wm=$!
        fi
        sleep 0.1
    done
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW" \
        || { echo "run_in_x: the window manager did not come up:" >&2; cat "$RUN_IN_X_LOG" >&2; exit 1; }
    PYTHONPATH="$0" exec /usr/bin/python3 -u "$@"' "$here" "$@" || status=$?
exit "$status"
