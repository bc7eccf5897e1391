#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Windows portolan-query under Wine and the Linux one, on one simulated
network: both must list the same answering servers with the same players and
game types, and read the same cvars from one server. Pings may differ.
Wine checks the Windows program's heap as it runs: a free of a pointer that
is not a live block (at a thread's exit, say) fails the check.

usage: query_compare.py LINUX_BIN_DIR WINE WINDOWS_QUERY_EXE
"""
import json
import os
import re
import subprocess
import sys


def run(command, env=None):
    try:
        done = subprocess.run(command, capture_output=True, timeout=300, env=env)
    except subprocess.TimeoutExpired as hung:
        # What it wrote before it hung tells how far it got.
        sys.exit(f"query_compare: {command} did not end in 300 s; it wrote:\n"
                 + (hung.stderr or b"").decode(errors="replace")[-4000:]
                 + (hung.stdout or b"").decode(errors="replace")[-4000:])
    if done.returncode != 0:
        sys.exit(f"query_compare: {command} ended with {done.returncode}:\n"
                 + done.stderr.decode(errors="replace"))
    heap = [line for line in done.stderr.decode(errors="replace").splitlines() if ":heap:" in line]
    if heap:
        sys.exit(f"query_compare: Wine found {len(heap)} heap faults in {command}:\n" + "\n".join(heap[:10]))
    return json.loads(done.stdout.decode("utf-8"))


def players(server):
    # Ping and time on the server move between two queries; who plays does not.
    return sorted((p["name"], p["score"], p["team"], p["bot"]) for p in server["players"])


def summary(document):
    return {
        s["address"]: {
            "name": s["name"], "map": s["map"], "gametype": s["gametype"], "game": s["game"],
            "humans": s["humans"], "bots": s["bots"], "slots": s["slots"], "players": players(s),
        }
        for s in document["servers"] if s["answered"]
    }


def main():
    linux_bin, wine, query_exe = sys.argv[1:4]
    sim = subprocess.Popen(
        [os.path.join(linux_bin, "portolan-sim"), "--port", "0", "--server-port", "0",
         "--servers", "60", "--silent", "10", "--lifetime", "300"],
        stdout=subprocess.PIPE, text=True)
    try:
        line = sim.stdout.readline()
        match = re.search(r"master (127\.0\.0\.1:\d+), (\d+) servers .*, (\d+) silent", line)
        if not match:
            sys.exit(f"query_compare: the simulator did not start: {line!r}")
        master, servers, silent = match.group(1), int(match.group(2)), int(match.group(3))

        linux = run([os.path.join(linux_bin, "portolan-query"), "master", master, "--json"])
        env = dict(os.environ, WINEDEBUG="-all,warn+heap")
        windows = run([wine, query_exe, "master", master, "--json"], env)

        failures = []
        for name, document in (("Linux", linux), ("Windows", windows)):
            if len(document["servers"]) != servers:
                failures.append(f"{name} listed {len(document['servers'])} of {servers} servers")
        linux_answered, windows_answered = summary(linux), summary(windows)
        if len(linux_answered) != servers - silent:
            failures.append(f"Linux heard {len(linux_answered)} servers, {servers - silent} answer")
        if linux_answered != windows_answered:
            only_linux = sorted(set(linux_answered) - set(windows_answered))
            only_windows = sorted(set(windows_answered) - set(linux_answered))
            differing = sorted(a for a in set(linux_answered) & set(windows_answered)
                               if linux_answered[a] != windows_answered[a])
            failures.append(f"answers differ: only Linux {only_linux}, only Windows {only_windows}, "
                            f"different {differing[:5]}")

        # status of one answering server: the same cvars.
        address = sorted(linux_answered)[0]
        linux_status = run([os.path.join(linux_bin, "portolan-query"), "status", address, "--json"])
        windows_status = run([wine, query_exe, "status", address, "--json"], env)
        if linux_status["cvars"] != windows_status["cvars"] or not linux_status["cvars"]:
            failures.append(f"cvars of {address} differ")

        players_seen = sum(len(s["players"]) for s in windows_answered.values())
        if failures:
            print("query_compare: " + "\n".join(failures), file=sys.stderr)
            return 1
        print(f"query_compare: {len(windows_answered)} answering servers, {silent} silent, "
              f"{players_seen} players, cvars of {address}: the same on Windows and Linux")
        return 0
    finally:
        sim.kill()
        sim.wait()


if __name__ == "__main__":
    sys.exit(main())
