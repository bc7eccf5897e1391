#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Wall time and peak memory of "master query + bulk refresh" (portolan-query
# master) over portolan-sim networks, beside qstat on the same network in the
# same run. Run by hand, never by CTest:
#   benchmarks/refresh_bench.sh [BUILD_DIR]     (default: build-release)
# Settings from the environment: SIZES ("1000 5000"), SILENT ("0 30 60"),
# DELAY (reply delay range in ms, "5-60"), SEED (1), THREADS (empty: the
# program's default of four workers per logical processor), QSTAT ("yes"; "no"
# leaves qstat out; its columns then read 0).
# With several THREADS ("8 64 256 1024") it prints instead, for each network and
# worker count, the window's refresh beside the engine's and the floor's
# (bench_refresh), without qstat. UNBOUND=yes adds the window's refresh with
# the workers left unbound (the binding call made a no-op by preloading
# libportolan_unbound.so) and its ratio to the bound one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
sizes="${SIZES:-1000 5000}"
silents="${SILENT:-0 30 60}"
delay="${DELAY:-5-60}"
seed="${SEED:-1}"
threads="${THREADS:-}"
with_qstat="${QSTAT:-yes}"
unbound="${UNBOUND:-no}"
sim="$build/bin/portolan-sim"
query="$build/bin/portolan-query"
tools=("$sim" "$query" /usr/bin/time)
if [[ "$with_qstat" == yes ]]; then tools+=(quakestat); fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "refresh_bench: $tool is missing" >&2; exit 2; }
done

cpus=$(getconf _NPROCESSORS_ONLN)
workers=${threads:-$((4 * cpus))}
delay_min=${delay%-*}
delay_max=${delay#*-}
name=refresh_bench
. "$root/benchmarks/sim_network.sh"

# Runs a command under /usr/bin/time; sets secs and peak_kb.
timed() {
    local out="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$out" 2>/dev/null || true
    read -r secs peak_kb <"$work/time"
}

# Several worker counts: the window, the engine and the floor (bench_refresh)
# at each count, one after the other on the same network in the same run.
read -ra thread_list <<<"$threads"
if ((${#thread_list[@]} > 1)); then
    refresh="$build/bin/bench_refresh"
    [[ -x "$refresh" ]] || { echo "refresh_bench: $refresh is missing (target bench_refresh)" >&2; exit 2; }
    echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $cpus logical processors, replies after $delay ms, seed $seed"
    echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    preload="$build/benchmarks/libportolan_unbound.so"
    unbound_head=""
    unbound_rule=""
    if [[ "$unbound" == yes ]]; then
        [[ -f "$preload" ]] || { echo "refresh_bench: $preload is missing (target portolan_unbound)" >&2; exit 2; }
        unbound_head=" window unbound (s) | unbound ÷ bound |"
        unbound_rule="---|---|"
    fi
    echo "| servers | silent | W | bound (s) | window (s) | engine (s) | floor (s) | window ÷ engine | window ÷ floor | engine ÷ floor |$unbound_head answered window / engine / floor / sim |"
    echo "|---|---|---|---|---|---|---|---|---|---|$unbound_rule---|"
    for n in $sizes; do
        for s in $silents; do
            start_sim "$n" "$s" "$delay" "$seed"
            silent_count=$(sed -n 's/.*, \([0-9]*\) silent,.*/\1/p' "$work/sim.out")
            live=$((n - silent_count))
            for w in "${thread_list[@]}"; do
                # Each line: MODE WORKERS SECONDS SERVERS ANSWERED
                read -r _ _ window_secs _ window_answered < <("$refresh" window "127.0.0.1:$port" "$w")
                read -r _ _ engine_secs _ engine_answered < <("$refresh" engine "127.0.0.1:$port" "$w")
                read -r _ _ floor_secs _ floor_answered < <("$refresh" floor "127.0.0.1:$port" "$w")
                unbound_cells=""
                if [[ "$unbound" == yes ]]; then
                    read -r _ _ unbound_secs _ _ < <(LD_PRELOAD="$preload" "$refresh" window "127.0.0.1:$port" "$w")
                    unbound_cells=$(awk -v u="$unbound_secs" -v ws="$window_secs" 'BEGIN { printf " %.2f | %.2f |", u, u / ws }')
                fi
                awk -v n="$n" -v s="$s" -v w="$w" -v sc="$silent_count" -v l="$live" -v a="$delay_min" -v b="$delay_max" \
                    -v ws="$window_secs" -v es="$engine_secs" -v fs="$floor_secs" -v uc="$unbound_cells" \
                    -v wa="$window_answered" -v ea="$engine_answered" -v fa="$floor_answered" \
                    'BEGIN { t = (sc * 1.0 + l * (a + b) / 2000.0) / w; one = (sc > 0 ? 1.0 : b / 1000.0);
                             printf "| %d | %d%% | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |%s %d / %d / %d / %d |\n",
                                    n, s, w, 0.1 + (t > one ? t : one), ws, es, fs, ws / es, ws / fs, es / fs, uc, wa, ea, fa, l }'
            done
            stop_sim
        done
    done
    exit 0
fi

query_args=(master)
if [[ -n "$threads" ]]; then query_args+=(--threads "$threads"); fi

# The process on a network of no servers: what Qt and the program cost alone.
start_sim 0 0 "$delay" "$seed"
timed "$work/ours.txt" "$query" "${query_args[@]}" "127.0.0.1:$port"
base_kb=$peak_kb
stop_sim

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $cpus logical processors, W = $workers workers, replies after $delay ms, seed $seed"
echo "# load average before: $(cut -d' ' -f1-3 /proc/loadavg); peak RSS with no servers: $base_kb KB"
echo
echo "| servers | silent | bound (s) | Portolan (s) | qstat (s) | qstat ÷ Portolan | qstat -mi 0.1 (s) | its ÷ Portolan | servers listed P / q | answered P / q / sim | players P / q / sim | peak RSS (MB) | per 1000 servers (MB) |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for n in $sizes; do
    for s in $silents; do
        start_sim "$n" "$s" "$delay" "$seed"
        silent_count=$(sed -n 's/.*, \([0-9]*\) silent,.*/\1/p' "$work/sim.out")
        live=$((n - silent_count))
        # Design bound: the silent servers' 1000 ms waits and the live replies'
        # delays spread over W workers, plus the master's final 100 ms wait.
        bound=$(awk -v s="$silent_count" -v l="$live" -v w="$workers" -v a="$delay_min" -v b="$delay_max" \
            'BEGIN { printf "%.1f", 0.1 + (s * 1.0 + l * (a + b) / 2000.0) / w }')

        timed "$work/ours.txt" "$query" "${query_args[@]}" "127.0.0.1:$port"
        ours_secs=$secs
        ours_kb=$peak_kb
        ours_listed=$(grep -c '^master id ' "$work/ours.txt" || true)
        ours_answered=$(grep -c '^answered   yes' "$work/ours.txt" || true)
        ours_players=$(awk '/^players    /{ sum += $2 } END { print sum + 0 }' "$work/ours.txt")

        # qstat as it comes, then without its wait for further master replies
        # (four tries 2 s apart by default), which it spends before any server query.
        : >"$work/qstat.txt"
        q_secs=0
        qmi_secs=0
        if [[ "$with_qstat" == yes ]]; then
            timed "$work/qstat-mi.txt" quakestat -q3m "127.0.0.1:$port" -P -raw , -nh -mi 0.1
            qmi_secs=$secs
            timed "$work/qstat.txt" quakestat -q3m "127.0.0.1:$port" -P -raw , -nh
            q_secs=$secs
        fi
        q_listed=$(awk -F, '/^Q3S,/{ n++ } END { print n + 0 }' "$work/qstat.txt")
        q_answered=$(awk -F, '/^Q3S,/ && $3 != "TIMEOUT" && $3 != "DOWN" && $3 != "ERROR" { n++ } END { print n + 0 }' "$work/qstat.txt")
        q_players=$(awk -F, '/^Q3[SM],/ || /^$/ { next } { n++ } END { print n + 0 }' "$work/qstat.txt")
        stop_sim

        awk -v n="$n" -v s="$s" -v bound="$bound" -v os="$ours_secs" -v qs="$q_secs" -v qm="$qmi_secs" \
            -v ol="$ours_listed" -v ql="$q_listed" -v oa="$ours_answered" -v qa="$q_answered" -v sa="$live" \
            -v op="$ours_players" -v qp="$q_players" -v sp="$players" -v kb="$ours_kb" -v base="$base_kb" \
            'BEGIN { printf "| %d | %d%% | %s | %.1f | %.1f | %.2f | %.1f | %.2f | %d / %d | %d / %d / %d | %d / %d / %d | %.1f | %.2f |\n",
                     n, s, bound, os, qs, (os > 0 ? qs / os : 0), qm, (os > 0 ? qm / os : 0), ol, ql, oa, qa, sa, op, qp, sp,
                     kb / 1024, (kb - base) / 1024 / (n / 1000) }'
    done
done
