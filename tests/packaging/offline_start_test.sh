#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the program of a build without self-update (the package's way) in a
# network namespace that has only loopback, with a local test network, and
# watches its network calls and the files it opens through start-up and a full
# refresh: every datagram goes to the local master or its game servers, and
# nothing looks up a host name or opens a TCP connection (no DNS, no HTTP).
# Usage: offline_start_test.sh BIN_DIR   (holds portolan and portolan-sim)
# Exit status 77: namespaces or strace are not available here.
set -euo pipefail
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "offline_start_test: $*" >&2; exit 1; }
skip() { echo "offline_start_test: skipped: $*" >&2; exit 77; }

if [[ "${2:-}" != --inside ]]; then
    command -v strace >/dev/null || skip "strace is missing (scripts/install-deps installs it)"
    command -v ip >/dev/null || skip "ip is missing (scripts/install-deps installs iproute2)"
    # Root makes the namespace itself; anyone else through a user namespace.
    namespace=(unshare --net)
    [[ "$(id -u)" -eq 0 ]] || namespace+=(--map-root-user)
    "${namespace[@]}" true 2>/dev/null || skip "no network namespace can be made here"
    exec "${namespace[@]}" "$here/offline_start_test.sh" "$bin" --inside
fi

# In the namespace: only loopback exists, so nothing can leave the machine.
ip link set lo up
[[ "$(ip -o link show | grep -vc ': lo:')" -eq 0 ]] || fail "the namespace has more than loopback"

tmp="$(mktemp -d)"
sim=""
tracer=""
program=""
cleanup() {
    # strace ends once the program it traces has ended; the program is found
    # again here, as a failure may come before the loop below has seen it.
    [[ -z "$tracer" ]] || program="$program $(find_program)"
    for p in $program $sim; do kill "$p" 2>/dev/null || true; done
    for p in $tracer $sim; do wait "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
# By name: strace's first children are short-lived probes of what ptrace can do.
find_program() { pgrep -P "$tracer" -x portolan || true; }

servers=20
"$bin/portolan-sim" --servers "$servers" --silent 10 --seed 7 --lifetime 120 >"$tmp/sim.log" 2>&1 &
sim=$!
for _ in $(seq 200); do
    grep -q "master 127.0.0.1:27950" "$tmp/sim.log" && break
    sleep 0.05
done
grep -q "master 127.0.0.1:27950" "$tmp/sim.log" || fail "portolan-sim did not start: $(cat "$tmp/sim.log")"

# A stored game keeps the first-start settings dialog away; the refresh runs at once.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/data" XDG_CONFIG_HOME="$tmp/home/config"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_DATA_HOME/Portolan"
game=/bin/sh
{
    printf '\x01\x00\x00\x00'
    printf "\\x$(printf %02x ${#game})\\x00\\x00\\x00"
    printf '%s' "$game" | iconv -f ASCII -t UTF-16LE
} >"$XDG_DATA_HOME/Portolan/settings.dat"

trace="$tmp/trace"
strace -f -qq -e signal=none -e trace=socket,connect,sendto,sendmsg,sendmmsg,open,openat -o "$trace" \
    "$bin/portolan" -master 127.0.0.1:27950 >"$tmp/program.log" 2>&1 &
tracer=$!
# The refresh has queried every server once each one's address was sent to.
queried=0
for _ in $(seq 600); do
    [[ -n "$program" ]] || program="$(find_program)"
    queried="$( (grep -oE 'sin_port=htons\(27960\), sin_addr=inet_addr\("127\.1\.[0-9.]+"\)' "$trace" || true) \
        | sort -u | wc -l)"
    ((queried >= servers)) && break
    kill -0 "$tracer" 2>/dev/null || fail "the program ended: $(cat "$tmp/program.log")"
    sleep 0.1
done
((queried >= servers)) || fail "the refresh queried $queried of $servers servers"
# Silent servers are given up after a second; the update check, when there is
# one, starts right after the refresh.
sleep 3
kill -0 "$tracer" 2>/dev/null || fail "the program ended: $(cat "$tmp/program.log")"
[[ -n "$program" ]] || fail "the program's process was not found"
kill "$program"
wait "$tracer" 2>/dev/null || true
program=""
tracer=""

# Every internet address the program sent to or connected to (a DNS query
# goes to the resolver's server), and every stream socket it made.
calls="$(grep -E '(connect|sendto|sendmsg|sendmmsg)\(.*sa_family=AF_INET6?' "$trace" || true)"
[[ -n "$calls" ]] || fail "no datagram was seen: $(head -20 "$trace")"
unexpected="$(grep -vE 'sin_port=htons\(27950\), sin_addr=inet_addr\("127\.0\.0\.1"\)|sin_port=htons\(27960\), sin_addr=inet_addr\("127\.1\.[0-9.]+"\)' <<<"$calls" || true)"
[[ -z "$unexpected" ]] || fail "network calls beyond the local test network (a name lookup or an HTTP request):
$unexpected"
streams="$(grep -E 'socket\(AF_INET6?, SOCK_STREAM' "$trace" || true)"
[[ -z "$streams" ]] || fail "TCP sockets were made (HTTP): $streams"
# A host name lookup reads the C library's resolver files first, also where
# no DNS server is asked (a name from /etc/hosts).
lookups="$(grep -E 'open(at)?\(.*"/etc/(hosts|resolv\.conf|host\.conf|gai\.conf)"' "$trace" || true)"
[[ -z "$lookups" ]] || fail "a host name was looked up: $lookups"
echo "offline_start_test: ok ($queried servers queried, $(wc -l <<<"$calls") datagrams, no lookup, no TCP)"
