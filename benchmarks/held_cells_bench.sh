#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Refresh all of the main window over a portolan-sim network, with no cell of
# the server list held by assistive technology and with every cell held, in
# one run, and the slowest of the key presses made meanwhile (bench_refresh
# held). It needs the accessibility bridge on: a private X server and session
# bus with the accessibility bus, as the end-to-end checks have. Run by hand:
#   benchmarks/held_cells_bench.sh [BUILD_DIR]     (default: build-release)
# Settings from the environment: SERVERS (3000), SILENT (0, percent), DELAY
# ("5-60" ms), SEED (1), THREADS (8), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
sim="$build/bin/portolan-sim"
bench="$build/bin/bench_refresh"
for tool in "$sim" "$bench" xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "held_cells_bench: $tool is missing" >&2; exit 2; }
done

name=held_cells_bench
. "$root/benchmarks/sim_network.sh"
start_sim "${SERVERS:-3000}" "${SILENT:-0}" "${DELAY:-5-60}" "${SEED:-1}"

echo "run held-none-s slowest-key-ms held-all-s slowest-key-ms cells all/none"
for run in $(seq "${RUNS:-3}"); do
    out=$(QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a dbus-run-session -- sh -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        sleep 1
        exec "$0" held "127.0.0.1:$1" "$2" 2>/dev/null' "$bench" "$port" "${THREADS:-8}")
    none=$(sed -n 's/^held-none //p' <<<"$out")
    all=$(sed -n 's/^held-all //p' <<<"$out")
    [[ -n "$none" && -n "$all" ]] || { echo "held_cells_bench: bench_refresh said: $out" >&2; exit 1; }
    read -r none_s none_key <<<"$none"
    read -r all_s all_key cells <<<"$all"
    echo "$run $none_s $none_key $all_s $all_key $cells $(awk -v a="$all_s" -v n="$none_s" 'BEGIN { printf "%.2f", a / n }')"
done
