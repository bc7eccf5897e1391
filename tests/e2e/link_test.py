# SPDX-License-Identifier: GPL-2.0-or-later
"""Server links as a browser hands them over: the connect dialog of a server
that does not answer is cancelled with Esc or its Cancel button, which ends
the program without starting the game; a host that holds markup is shown as
the text it is; a host with a blank or a control character is refused with
a message that does not show the link's password."""

import pyatspi

import portolan_e2e as e


def heading(dialog):
    return e.wait_for("the heading", lambda: next(
        (n.name for n in e.walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Connecting to")),
        None))


def cancel_with_escape(program, dialog):
    e.press("noname", "Escape")


def cancel_with_button(program, dialog):
    e.click(e.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))


def main():
    game = e.StandInGame()
    silent = e.GameServer(answering=False)
    try:
        for cancel in (cancel_with_escape, cancel_with_button):
            program = e.Portolan("-url", "portolan://" + silent.address, game=game.path)
            try:
                dialog = program.window("noname", pyatspi.ROLE_DIALOG)
                cancel(program, dialog)
                code = program.exit_code()
                e.check(code == 0, "%s: the program ended with status %d" % (cancel.__name__, code))
            finally:
                program.stop()

        # Its name lookup goes to a resolver on loopback that does not
        # answer, so the server is offline and the dialog stays.
        program = e.Portolan("-url", "portolan://<b>x<b>y:27960", game=game.path, local_resolver=True)
        try:
            dialog = program.window("noname", pyatspi.ROLE_DIALOG)
            text = heading(dialog)
            e.check("<b>x<b>y:27960" in text, "the heading reads %r" % text)
            cancel_with_escape(program, dialog)
            e.check(program.exit_code() == 0, "cancelling ended with a failure status")
        finally:
            program.stop()

        for host in ("a\tquit", "bell\a", "a quit"):
            program = e.Portolan("-url", "portolan://me:s3cret@%s:27961" % host, game=game.path)
            try:
                text = e.message_box(program.application())
                e.check("blank or a control character" in text, "%r: the box says %r" % (host, text))
                e.check("s3cret" not in text, "%r: the box shows the password: %r" % (host, text))
                e.press("Portolan", "Return")
                code = program.exit_code()
                e.check(code != 0, "%r: refused with status %d" % (host, code))
            finally:
                program.stop()
        e.check(game.records() == "", "the game was started: %r" % game.records())
    finally:
        silent.stop()
        game.remove()


e.run(main)
