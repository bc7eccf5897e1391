# SPDX-License-Identifier: GPL-2.0-or-later
"""The program speaks the desktop's language: started with LANGUAGE=de and
LANG=de_DE.UTF-8, the settings dialog, Qt's own file chooser, the tool bar,
the server list's headers and a message box read in German; started without
any language variable they read English."""

import pyatspi

import portolan_e2e as e

# What a player reads, by language: the locale variables and the texts.
LANGUAGES = [
    ("German", {"LANGUAGE": "de", "LANG": "de_DE.UTF-8"}, {
        "Settings": "Einstellungen", "Save": "Speichern", "Close": "Schließen",
        "Choose": "Spielprogramm auswählen",
        # Qt's own texts, from its translations.
        "Open": "Öffnen", "Cancel": "Abbrechen",
        "Refresh all": "Alle aktualisieren", "Join server": "Server beitreten", "Servers": "Server",
        "headers": ["PunkBuster", "Passwort", "Favorit", "Standort", "Name", "Ping", "Spieler", "Karte", "Spielmodus",
                    "Konfiguration", "Adresse"],
        "not started": "Das Spiel konnte nicht gestartet werden. In den Einstellungen ist kein Spielprogramm gewählt.",
    }),
    ("English", {}, {
        "Settings": "Settings", "Save": "Save", "Close": "Close", "Choose": "Choose the game executable",
        "Open": "Open", "Cancel": "Cancel",
        "Refresh all": "Refresh all", "Join server": "Join server", "Servers": "Servers",
        "headers": ["PunkBuster", "Password", "Favourite", "Location", "Name", "Ping", "Player", "Map", "Gametype",
                    "Config", "Address"],
        "not started": "The game could not be started. No game executable is chosen in the settings.",
    }),
]


def button_names(window):
    return {n.name for n in e.find_all(window, pyatspi.ROLE_PUSH_BUTTON)}


def headers(table):
    t = table.queryTable()
    return [t.getColumnHeader(c).name if t.getColumnHeader(c) else "" for c in range(t.nColumns)]


def read_until(what, read, good):
    """The first value of read() that good() accepts; a Failure names the last one read."""
    seen = {}

    def attempt():
        seen["value"] = read()
        return good(seen["value"])
    e.wait_for(what, attempt, describe=lambda: repr(seen.get("value")))
    return seen["value"]


def check_language(language, variables, texts, sim, joinable):
    say = lambda what: "%s: %s" % (language, what)  # noqa: E731
    # Without a game the settings dialog opens at start.
    program = e.Portolan("-master", sim.master, game="", language=variables)
    try:
        settings = program.window(texts["Settings"], pyatspi.ROLE_DIALOG)
        names = button_names(settings)
        e.check({texts["Save"], texts["Close"], texts["Choose"]} <= names,
                say("the settings dialog's buttons %r" % names))

        e.click(e.find(settings, pyatspi.ROLE_PUSH_BUTTON, texts["Choose"]))
        chooser = program.window(texts["Open"], pyatspi.ROLE_DIALOG)
        read_until(say("Qt's own buttons in the file chooser"), lambda: button_names(chooser),
                   lambda names: {texts["Open"], texts["Cancel"]} <= names)
        e.click(e.find(chooser, pyatspi.ROLE_PUSH_BUTTON, texts["Cancel"]))
        # The settings dialog keeps its chooser, hidden.
        e.wait_for(say("the file chooser to close"), lambda: not chooser.getState().contains(pyatspi.STATE_SHOWING))
        e.click(e.find(settings, pyatspi.ROLE_PUSH_BUTTON, texts["Close"]))
        e.wait_for(say("the settings dialog to close"),
                   lambda: not e.find(program.application(), pyatspi.ROLE_DIALOG, texts["Settings"]))

        frame = program.window()
        names = button_names(frame)
        for caption in ("Refresh all", "Join server", "Settings"):
            e.check(texts[caption] in names, say("no tool bar button %r among %r" % (texts[caption], names)))
        table = e.wait_for(say("the server list"), lambda: e.find(frame, pyatspi.ROLE_TABLE, texts["Servers"]))
        e.check(headers(table) == texts["headers"], say("the headers %r" % headers(table)))

        # Joining without a game says why in a message box.
        address = texts["headers"][-1]
        addresses = read_until(say("the joinable server in the list"), lambda: e.table_column(table, address),
                               lambda found: joinable in found)
        e.click(table.queryTable().getAccessibleAt(addresses.index(joinable), e.table_column_index(table, "Name")))
        join = e.find(frame, pyatspi.ROLE_PUSH_BUTTON, texts["Join server"])
        e.wait_for(say("Join server to be enabled"), lambda: e.is_sensitive(join))
        e.click(join)
        text = e.message_box(program.application())
        e.check(text == texts["not started"], say("the message box says %r" % text))
    finally:
        program.stop()


def main():
    sim = e.Sim(servers=3, seed=3)
    try:
        joinable = sim.joinable()
        for language, variables, texts in LANGUAGES:
            check_language(language, variables, texts, sim, joinable)
    finally:
        sim.stop()


e.run(main)
