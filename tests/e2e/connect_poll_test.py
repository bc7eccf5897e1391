# SPDX-License-Identifier: GPL-2.0-or-later
"""A full server with the connect dialog open is asked about every 2 s, and
a slot that frees is joined within about one poll plus the query."""

import time

import pyatspi

import portolan_e2e as e

WINDOW_S = 10.0


def main():
    server = e.GameServer(players=4, max_clients=4, name="Busy")
    game = e.StandInGame()
    program = e.Portolan("-url", "portolan://" + server.address, game=game.path)
    try:
        dialog = program.window("Busy", pyatspi.ROLE_DIALOG)
        e.wait_for("the full message", lambda: any(
            "Server is full" in n.name for n in e.walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL))

        start = time.monotonic()
        time.sleep(WINDOW_S)
        polls = [t for t in server.queries if start <= t < start + WINDOW_S]
        gaps = [round(b - a, 2) for a, b in zip(polls, polls[1:])]
        # One poll every 2 s gives 5 in 10 s; a poll lost now and then gives 2 or 3.
        e.check(4 <= len(polls) <= 6, "%d polls in %.0f s, %r s apart" % (len(polls), WINDOW_S, gaps))

        asked = len(server.queries)
        freed = time.monotonic()
        server.players = 3
        started = game.wait_started("the join after a slot freed")
        joined = time.monotonic() - freed
        e.check("+connect" in started and server.address in started, "the game was started with %r" % started)
        e.check(len(server.queries) == asked + 1, "%d polls before the join" % (len(server.queries) - asked))
        print("joined %.2f s after the slot freed" % joined)
        e.check(program.exit_code() == 0, "link mode ended with a failure status")
    finally:
        program.stop()
        server.stop()
        game.remove()


e.run(main)
