# SPDX-License-Identifier: GPL-2.0-or-later
"""Helpers of the Windows end-to-end checks: the real portolan.exe under Wine
in the X server that run_in_x.sh started, installed in the check's Wine
prefix, with a stand-in game .exe that records each start. Wine does not
reach the accessibility bus: the checks read the window's title, the
registry and what the stand-in game records."""

import getpass
import os
import re
import shutil
import struct
import subprocess
import tempfile

import portolan_e2e as e

WINE = os.environ["PORTOLAN_WINE"]
PREFIX = os.environ["WINEPREFIX"]
DRIVE_C = os.path.join(PREFIX, "drive_c")
# The program's place, with a blank in it, as under "Program Files".
INSTALL = os.path.join(DRIVE_C, "Program Files", "Portolan")
INSTALLED_EXE = "C:\\Program Files\\Portolan\\portolan.exe"


def window(title, timeout=120):
    """The X window of Wine's top-level window `title`; Wine starts slowly on a busy machine."""
    def search():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                              capture_output=True, text=True).stdout.split()
    return e.wait_for("the window " + title, search, timeout=timeout, interval=0.5)[0]


def wine_env():
    # No prompt for Wine's Mono and Gecko, which nothing here needs. Wine
    # reports a free of anything but a live heap block on standard error.
    return dict(os.environ, WINEDEBUG="-all,warn+heap", WINEDLLOVERRIDES="mscoree,mshtml=")


def local_app_data():
    return os.path.join(DRIVE_C, "users", getpass.getuser(), "AppData", "Local")


def settings_file():
    return os.path.join(local_app_data(), "Portolan", "settings.dat")


def write_settings(game_path):
    """settings.dat naming game_path: version 1, length, UTF-16LE text."""
    os.makedirs(os.path.dirname(settings_file()), exist_ok=True)
    text = game_path.encode("utf-16-le")
    with open(settings_file(), "wb") as out:
        out.write(struct.pack("<ii", 1, len(text) // 2) + text)


def reg_query(key, value=None):
    """The string value `value` (None: the default) of `key`, or None when missing."""
    args = [WINE, "reg", "query", key] + (["/ve"] if value is None else ["/v", value])
    done = subprocess.run(args, capture_output=True, env=wine_env(), timeout=60)
    if done.returncode != 0:
        return None
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        match = re.match(r"\s+(.*?)\s+REG_SZ(?:\s+(.*))?$", line)
        if match:
            return (match.group(2) or "").rstrip("\r")
    return None


class WineGame:
    """The stand-in game as C:\\Games\\Q3 Test\\quake3.exe: every start appends
    a record (working directory, arguments) to quake3.exe.log."""

    def __init__(self):
        self.folder = os.path.join(DRIVE_C, "Games", "Q3 Test")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.log = os.path.join(self.folder, "quake3.exe.log")
        shutil.copy(os.environ["PORTOLAN_FAKE_GAME"], os.path.join(self.folder, "quake3.exe"))
        self.windows_path = "C:/Games/Q3 Test/quake3.exe"

    def starts(self):
        """[(working directory, [arguments])], oldest first."""
        if not os.path.exists(self.log):
            return []
        lines = open(self.log, encoding="utf-8").read().split("\n")
        starts, i = [], 0
        while i + 1 < len(lines) - 1:
            count = int(lines[i + 1])
            if i + 2 + count > len(lines) - 1:
                break
            unescape = lambda s: re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), s)
            starts.append((unescape(lines[i]), [unescape(a) for a in lines[i + 2:i + 2 + count]]))
            i += 2 + count
        return starts


def value_after(arguments, name):
    """The argument that follows `name`, or None."""
    for i, argument in enumerate(arguments[:-1]):
        if argument == name:
            return arguments[i + 1]
    return None


class WinePortolan:
    """portolan.exe (or the program `exe`) copied to C:\\Program Files\\Portolan\\portolan.exe
    and started under Wine; what Wine writes on its standard error is kept in a file."""

    def __init__(self, *arguments, game=None, exe=None):
        os.makedirs(INSTALL, exist_ok=True)
        shutil.copy(exe or os.environ["PORTOLAN_EXE"], os.path.join(INSTALL, "portolan.exe"))
        if game is not None:
            write_settings(game.windows_path)
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([WINE, os.path.join(INSTALL, "portolan.exe"), *arguments],
                                        env=wine_env(), stdout=subprocess.DEVNULL, stderr=self.errors)

    def exit_code(self, timeout=60):
        return self.process.wait(timeout)

    def stop(self):
        e.end(self.process)
        # The prefix's processes, its desktop too, end with this check's X server.
        subprocess.run([os.environ["PORTOLAN_WINESERVER"], "-k"], env=wine_env(), timeout=60)

    def check_heap(self):
        """Fails when Wine saw the program free anything but a live heap block."""
        self.errors.seek(0)
        faults = [line for line in self.errors.read().decode(errors="replace").splitlines() if ":heap:" in line]
        e.check(not faults, "Wine found %d heap faults:\n%s" % (len(faults), "\n".join(faults[:10])))
