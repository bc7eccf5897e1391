#!/bin/sh
# Runs one end-to-end check (a Python script and its arguments) the way a user
# sees the program: in a private X server with a window manager, on a private
# session bus with the accessibility bus, so that the script can read the
# windows through AT-SPI and drive them with xdotool.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run dbus-run-session openbox xdotool xprop /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "run_in_x: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- sh -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        openbox --sm-disable >/dev/null 2>&1 &
        # Checks activate windows, which only works once the window manager
        # announces that it can; a loaded machine may take many seconds.
        for _ in $(seq 600); do
            xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_ACTIVE_WINDOW" && break
            sleep 0.1
        done
        PYTHONPATH="$0" exec /usr/bin/python3 -u "$@"' "$here" "$@"
