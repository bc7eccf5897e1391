# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the benchmark scripts, which set $sim (portolan-sim) and $name
# (for messages): a work folder that goes at exit, and a simulated network.
work="$(mktemp -d)"
sim_pid=""
sim_cleanup() {
    if [[ -n "$sim_pid" ]]; then kill "$sim_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap sim_cleanup EXIT

# start_sim SERVERS SILENT DELAY SEED: starts a network; sets sim_pid, port and
# players (of the answering servers).
start_sim() {
    "$sim" --port 0 --server-port 0 --servers "$1" --silent "$2" --delay "$3" --seed "$4" \
        --lifetime 3600 >"$work/sim.out" &
    sim_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/sim.out" ]] && break
        sleep 0.05
    done
    port=$(sed -n 's/.*master 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
    players=$(sed -n 's/.* \([0-9]*\) players,.*/\1/p' "$work/sim.out")
    [[ -n "$port" ]] || { echo "$name: portolan-sim did not start" >&2; exit 1; }
}

stop_sim() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}
