# SPDX-License-Identifier: GPL-2.0-or-later
"""A server link as a new player's very first step, on a home where no game
was ever chosen: the message says so, then the settings dialog comes up.
Choosing the stand-in game there and saving joins the link's server; closing
the dialog instead ends the program with status 1 and starts nothing. A link
to a full server, forced: the game saved in the settings joins at once,
without waiting for a slot or a second force."""

import time

import pyatspi

import portolan_e2e as e


def settings_after_message(program):
    """Answers the message and returns the settings dialog that follows it."""
    text = e.message_box(program.application())
    e.check("could not be started" in text and "No game executable is chosen" in text,
            "the box says %r" % text)
    e.check(not e.find(program.application(), pyatspi.ROLE_DIALOG, "Settings"),
            "the settings dialog came before the message was answered")
    e.press("Portolan", "Return")
    return program.window("Settings", pyatspi.ROLE_DIALOG)


def choose(program, settings, path):
    """Picks `path` in the file chooser of the settings dialog."""
    e.click(e.wait_for("the folder button", lambda: e.find(settings, pyatspi.ROLE_PUSH_BUTTON,
                                                             "Choose the game executable")))
    app = program.application()
    e.wait_for("the file chooser", lambda: next(
        (d for d in app if d.getRole() == pyatspi.ROLE_DIALOG and d.name not in ("Settings", "")), None))
    # The chooser's name box has the focus: the path is typed, Enter accepts.
    time.sleep(0.5)
    e.xdotool("type", "--delay", 20, path)
    e.xdotool("key", "Return")
    box = e.find(settings, pyatspi.ROLE_TEXT, "Quake 3 Arena")
    e.wait_for("the chosen path in the path box", lambda: box.queryText().getText(0, -1) == path)


def main():
    server = e.GameServer()
    game = e.StandInGame()
    link = "portolan://" + server.address
    try:
        program = e.Portolan("-url", link)
        try:
            settings_after_message(program)
            e.press("Settings", "Return")  # "Close" is the default button
            code = program.exit_code()
            e.check(code == 1, "closing the settings ended the program with status %d" % code)
        finally:
            program.stop()
        e.check(game.records() == "", "the game was started: %r" % game.records())

        program = e.Portolan("-url", link)
        try:
            settings = settings_after_message(program)
            choose(program, settings, game.path)
            e.click(e.find(settings, pyatspi.ROLE_PUSH_BUTTON, "Save"))
            started = game.wait_started("the game to start")
            e.check("+connect\n%s\n" % server.address in started, "the game was started with %r" % started)
            code = program.exit_code()
            e.check(code == 0, "the join ended the program with status %d" % code)
        finally:
            program.stop()

        full = e.GameServer(players=4, max_clients=4, name="Packed")
        forced = e.StandInGame()
        try:
            program = e.Portolan("-url", "portolan://" + full.address)
            try:
                dialog = program.window("Packed", pyatspi.ROLE_DIALOG)
                e.wait_for("the full message", lambda: any(
                    "Server is full" in n.name for n in e.walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL))
                e.click(e.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Force connect"))
                settings = settings_after_message(program)
                choose(program, settings, forced.path)
                e.click(e.find(settings, pyatspi.ROLE_PUSH_BUTTON, "Save"))
                started = forced.wait_started("the forced join to start the game")
                e.check(("+connect\n%s\n" % full.address) in started, "the game was started with %r" % started)
                code = program.exit_code()
                e.check(code == 0, "the forced join ended the program with status %d" % code)
                starts = forced.records().count("+connect\n")
                e.check(starts == 1, "the game was started %d times" % starts)
            finally:
                program.stop()
        finally:
            full.stop()
            forced.remove()
    finally:
        server.stop()
        game.remove()


e.run(main)
