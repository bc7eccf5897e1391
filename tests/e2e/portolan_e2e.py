# SPDX-License-Identifier: GPL-2.0-or-later
"""Helpers of the end-to-end checks: a simulated network, the real portolan
executable in the X server that run_in_x.sh started, its windows read through
the accessibility bus (AT-SPI), keys and clicks through xdotool."""

import faulthandler
import json
import os
import pty
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import Atspi, Gio, GLib

BIN_DIR = os.environ.get("PORTOLAN_BIN_DIR", "")
# What a desktop sets to choose the user's language.
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout=30.0, interval=0.1, describe=None):
    """The first true value of predicate(); a Failure naming `what` (and what
    describe() says) after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # the accessibility tree changes under us while the program works
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what + (": " + describe() if describe else ""))
        time.sleep(interval)


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def end(process):
    """Asks a process to end, and makes it end when it does not within 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Sim:
    """portolan-sim on loopback: a master and its game servers."""

    def __init__(self, servers, silent=0, seed=1, port=None, server_port=None, delay="0-20"):
        self.port = port or free_udp_port()
        self.server_port = server_port or free_udp_port()
        args = [os.path.join(BIN_DIR, "portolan-sim"), "--port", str(self.port),
                "--server-port", str(self.server_port), "--servers", str(servers),
                "--silent", str(silent), "--seed", str(seed), "--delay", delay, "--lifetime", "300"]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        check(re.search(r"master 127\.0\.0\.1:%d," % self.port, line), "portolan-sim did not start: " + line)
        self.master = "127.0.0.1:%d" % self.port

    def servers(self):
        """What portolan-query reads from this network: one dictionary per server."""
        out = subprocess.run([os.path.join(BIN_DIR, "portolan-query"), "master", self.master, "--json"],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        return json.loads(out)["servers"]

    def joinable(self):
        """The address of a server that can be joined at once."""
        return next(s["address"] for s in self.servers()
                    if s["answered"] and not s["full"] and not s["password"])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class GameServer:
    """One game server on loopback whose state the check sets at any time;
    it counts the status queries it is asked, with their times."""

    def __init__(self, players=0, max_clients=8, need_pass=False, name="Fixture", answering=True):
        self.players, self.max_clients, self.need_pass = players, max_clients, need_pass
        self.name, self.answering = name, answering
        self.queries = []
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.settimeout(0.2)
        self.port = self.socket.getsockname()[1]
        self.address = "127.0.0.1:%d" % self.port
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                data, peer = self.socket.recvfrom(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            if not data.startswith(b"\xff\xff\xff\xffgetstatus"):
                continue
            self.queries.append(time.monotonic())
            if not self.answering:
                continue
            text = "\\sv_hostname\\%s\\sv_maxclients\\%d\\g_needpass\\%d\n" % (
                self.name, self.max_clients, 1 if self.need_pass else 0)
            text += "".join('0 50 "player%d"\n' % i for i in range(self.players))
            self.socket.sendto(b"\xff\xff\xff\xffstatusResponse\n" + text.encode("latin-1"), peer)

    def stop(self):
        self.running = False
        self.thread.join(2)
        self.socket.close()


class StandInGame:
    """The stand-in game executable in a folder of its own: every start
    appends a record with its arguments to `log`."""

    def __init__(self, name="quake3.x86_64"):
        self.folder = tempfile.mkdtemp(prefix="portolan-e2e-game-")
        self.path = os.path.join(self.folder, name)
        shutil.copy(os.environ["PORTOLAN_FAKE_GAME"], self.path)
        self.log = self.path + ".log"

    def records(self):
        return open(self.log).read() if os.path.exists(self.log) else ""

    def wait_started(self, what, timeout=30.0):
        return wait_for(what, self.records, timeout=timeout)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class Portolan:
    """The real program with a home of its own, started as a user starts it.
    What it prints goes to `output` (a file), for checks of Qt's warnings.
    With local_resolver, its name lookups go to a resolver on loopback where
    nothing answers, so a check's odd host names never leave the machine.
    It reads English (LANG=C.UTF-8) whatever the machine's language, unless
    `language` gives the locale variables to start it with instead."""

    def __init__(self, *arguments, game=None, local_resolver=False, language=None):
        self.home = tempfile.mkdtemp(prefix="portolan-e2e-")
        self.env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
        self.env.update({"LANG": "C.UTF-8"} if language is None else language)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        if game is not None:
            self.store_game(game)
        command = [os.path.join(BIN_DIR, "portolan"), *arguments]
        if local_resolver:
            resolver = os.path.join(self.home, "resolv.conf")
            with open(resolver, "w") as f:
                f.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")
            # A mount namespace of its own, so only this process sees the resolver.
            command = ["unshare", "--mount", "sh", "-c", 'mount --bind "$0" /etc/resolv.conf && exec "$@"',
                       resolver, *command]
        self.output = os.path.join(self.home, "output.txt")
        with open(self.output, "w") as out:
            self.process = subprocess.Popen(command, env=self.env, stdout=out, stderr=subprocess.STDOUT)

    def printed(self):
        """What the program has printed so far."""
        with open(self.output, errors="replace") as f:
            return f.read()

    def exit_code(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    def store_game(self, path):
        """The settings file that a user who chose `path` as the game has."""
        folder = os.path.join(self.env["XDG_DATA_HOME"], "Portolan")
        os.makedirs(folder, exist_ok=True)
        text = path.encode("utf-16-le")
        with open(os.path.join(folder, "settings.dat"), "wb") as f:
            f.write((1).to_bytes(4, "little") + (len(text) // 2).to_bytes(4, "little") + text)

    def application(self):
        app = wait_for("the application on the accessibility bus", lambda: next(
            (a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Portolan"), None))
        # Texts change without events (a list's cells are painted, not stored):
        # read every value from the program, never from the client's cache.
        app.set_cache_mask(Atspi.Cache.NONE)
        return app

    def window(self, title="Portolan Alpha", role=pyatspi.ROLE_FRAME):
        """A top-level window of the program, by title: ROLE_FRAME or ROLE_DIALOG."""
        return wait_for("the window " + title, lambda: find(self.application(), role, title))

    def stop(self):
        end(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class RawBus:
    """The accessibility bus spoken to directly, as any program of the
    user's session may: requests with whatever arguments, to any object."""

    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, node, interface, method, signature="", arguments=(), timeout=10.0):
        """(True, reply) or (False, error text) of interface.method(arguments) on node: an
        accessible, or an ObjectPath. `interface` is one of AT-SPI's unless it names its own
        domain. A program that does not answer within `timeout` seconds is a failure."""
        parameters = GLib.Variant("(%s)" % signature, tuple(arguments)) if signature else None
        if "." not in interface:
            interface = "org.a11y.atspi." + interface
        try:
            return True, self.bus.call_sync(node.app.bus_name, node.path, interface, method,
                                            parameters, None, Gio.DBusCallFlags.NONE, int(timeout * 1000),
                                            None).unpack()
        except GLib.Error as error:
            check("Timeout was reached" not in error.message,
                  "%s.%s%r on %s did not answer: the program hangs" % (interface, method, tuple(arguments), node.path))
            return False, error.message


class ObjectPath:
    """An object of a program on the accessibility bus known only by its path,
    as a client that keeps paths, or guesses them, knows it."""

    def __init__(self, bus_name, path):
        self.app = self
        self.bus_name = bus_name
        self.path = path


class ScreenReader:
    """Debian's Orca in this session, speech off, what it would have spoken
    read from its debug output. That output goes to a terminal, the one kind
    of file Orca writes line by line rather than in large blocks."""

    def __init__(self):
        # The bus's registry, which the reader waits for, starts on the first request.
        pyatspi.Registry.getDesktop(0).childCount
        self.folder = tempfile.mkdtemp(prefix="portolan-e2e-orca-")
        self.terminal, self.reader_side = pty.openpty()
        self.output = []
        self.lock = threading.Lock()
        threading.Thread(target=self._collect, daemon=True).start()
        self.process = subprocess.Popen(
            ["orca", "--disable", "speech", "--disable", "braille", "--disable", "main-window",
             "--disable", "splash-window", "--user-prefs", self.folder, "--debug-file", os.ttyname(self.reader_side)],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        wait_for("the screen reader to start", lambda: "ORCA: Startup complete" in self.read(), timeout=60,
                 describe=lambda: "it ended with %r" % self.process.poll() if self.process.poll() is not None
                 else "its last output: %r" % self.read()[-2000:])

    def _collect(self):
        while True:
            try:
                data = os.read(self.terminal, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output.append(data.decode("utf-8", "replace").replace("\r\n", "\n"))

    def read(self):
        with self.lock:
            return "".join(self.output)

    def spoken(self):
        """Every utterance so far, in order."""
        return re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", self.read())

    def wait_spoken(self, what, predicate, since=0, timeout=30.0):
        """The utterances after the first `since` once predicate() holds for them."""
        return wait_for(what, lambda: (lambda said: said if predicate(said) else None)(self.spoken()[since:]),
                        timeout=timeout, describe=lambda: "it said %r" % self.spoken()[since:])

    def stop(self):
        end(self.process)
        os.close(self.reader_side)
        os.close(self.terminal)
        shutil.rmtree(self.folder, ignore_errors=True)


def message_box(app, title="Portolan"):
    """The text of the program's message box, once it is on screen."""
    box = wait_for("the message box " + title, lambda: find(app, pyatspi.ROLE_ALERT, title),
                   describe=lambda: "windows %r" % [(w.getRoleName(), w.name) for w in app])
    return " ".join(n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL and n.name)


def is_minimised(title="Portolan Alpha"):
    """Whether the window manager has the window named `title` iconified."""
    ids = subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(title)],
                         capture_output=True, text=True).stdout.split()
    check(ids, "no X window " + title)
    states = [subprocess.run(["xprop", "-id", i, "WM_STATE"], capture_output=True, text=True).stdout for i in ids]
    return any("Iconic" in state for state in states)


def click(node):
    """A mouse click in the middle of an accessible, as a user makes it."""
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
    xdotool("click", 1)


def server_list(frame):
    return wait_for("the server list", lambda: find(frame, pyatspi.ROLE_TABLE, "Servers"))


def select_server(table, address):
    """Clicks the row of the server at `address` once the list shows it; its row."""
    addresses = wait_for("the row of " + address, lambda: [a for a in [table_column(table, "Address")]
                                                          if address in a])
    row = addresses[0].index(address)
    click(table.queryTable().getAccessibleAt(row, table_column_index(table, "Name")))
    return row


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    """The first accessible below root with that role (and name, when given)."""
    return next((n for n in walk(root) if n.getRole() == role and (name is None or n.name == name)), None)


def find_all(root, role):
    return [n for n in walk(root) if n.getRole() == role]


def is_sensitive(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def table_column_index(table, header):
    t = table.queryTable()
    columns = [t.getColumnDescription(c) or (t.getColumnHeader(c).name if t.getColumnHeader(c) else "")
               for c in range(t.nColumns)]
    check(header in columns, "no column %r among %r" % (header, columns))
    return columns.index(header)


def table_column(table, header):
    """The texts of the column named `header`, top row first."""
    table.clear_cache()
    t = table.queryTable()
    c = table_column_index(table, header)
    return [t.getAccessibleAt(r, c).name for r in range(t.nRows)]


def cell_centre(table, row, column):
    """Screen coordinates of the middle of a cell."""
    cell = table.queryTable().getAccessibleAt(row, column)
    x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w // 2, y + h // 2


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=20)


def window_id(title):
    out = wait_for("the X window " + title, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True).stdout.split())
    return out[0]


def press(title, key):
    """A key press in the window named `title`, after giving it the focus."""
    wid = window_id(title)
    xdotool("windowactivate", "--sync", wid)
    xdotool("windowfocus", "--sync", wid)
    # Through the X server's test extension, as a keyboard would: programs may
    # ignore events sent to a window directly.
    xdotool("key", "--clearmodifiers", key)


def double_click(x, y):
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", "--repeat", 2, "--delay", 80, 1)


def run(check_function):
    """Runs a check and turns its outcome into the exit status CTest reads."""
    # A check that hangs shows where, before CTest's time-out ends it silently.
    limit = float(os.environ.get("PORTOLAN_E2E_SECONDS", "0"))
    if limit > 0:
        faulthandler.dump_traceback_later(limit, exit=True)
    try:
        check_function()
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)
    print("passed")
