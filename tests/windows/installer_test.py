#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""scripts/package-windows makes the installer and the portable zip; under
Wine the installer installs silently into the user's programs folder with a
Start-menu entry and an entry in the list of installed apps, the program
starts from there and registers its links with that path, and the silent
uninstaller removes the files, the entries and the link keys."""

import os
import subprocess
import tempfile
import zipfile

import portolan_e2e as e
import wine_e2e as w

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Portolan"
SCHEME_KEY = r"HKCU\Software\Classes\portolan"


def main():
    out = tempfile.mkdtemp(prefix="portolan-package-")
    made = subprocess.run([os.environ["PORTOLAN_PACKAGE_WINDOWS"], "--no-build", "--out", out,
                           os.environ["PORTOLAN_WINDOWS_BUILD"]], capture_output=True, text=True, timeout=300)
    e.check(made.returncode == 0, "package-windows failed:\n" + made.stderr)
    setup, portable = made.stdout.split()
    e.check(os.path.basename(setup).endswith("-setup.exe"), "the installer is %s" % setup)
    with zipfile.ZipFile(portable) as archive:
        names = archive.namelist()
        e.check("Portolan/portolan.exe" in names and "Portolan/COPYING.txt" in names, "the zip holds %s" % names)
        shipped = os.path.join(out, "portolan.exe")
        with open(shipped, "wb") as copy:
            copy.write(archive.read("Portolan/portolan.exe"))
    symbols = subprocess.run(["x86_64-w64-mingw32-nm", shipped], capture_output=True, text=True)
    e.check("no symbols" in symbols.stderr, "the shipped portolan.exe is not stripped")

    programs = os.path.join(w.local_app_data(), "Programs", "Portolan")
    installed = os.path.join(programs, "portolan.exe")
    shortcut = os.path.join(w.DRIVE_C, "users", w.getpass.getuser(), "AppData", "Roaming", "Microsoft",
                            "Windows", "Start Menu", "Programs", "Portolan.lnk")
    windows_exe = "C:\\users\\%s\\AppData\\Local\\Programs\\Portolan\\portolan.exe" % w.getpass.getuser()
    program = None
    try:
        code = subprocess.run([w.WINE, setup, "/S"], env=w.wine_env(), timeout=120).returncode
        e.check(code == 0, "the silent install ended with %d" % code)
        e.wait_for("the installed program", lambda: os.path.exists(installed) and os.path.exists(shortcut))
        e.check(w.reg_query(UNINSTALL_KEY, "UninstallString") == '"%s"' % windows_exe.replace(
            "portolan.exe", "uninstall.exe"), "no uninstaller entry in the list of apps")

        program = subprocess.Popen([w.WINE, installed, "-master", "127.0.0.1:9"], env=w.wine_env())
        w.window("Portolan Alpha")
        command = w.reg_query(SCHEME_KEY + r"\shell\open\command")
        e.check(command == '"%s" -url "%%1"' % windows_exe, "the installed program registered %r" % command)
        e.end(program)

        code = subprocess.run([w.WINE, os.path.join(programs, "uninstall.exe"), "/S"], env=w.wine_env(),
                              timeout=120).returncode
        e.check(code == 0, "the silent uninstall ended with %d" % code)
        # The uninstaller runs on from a copy of itself, so its end is awaited by what it removes.
        e.wait_for("the program's folder to go", lambda: not os.path.exists(programs), timeout=60)
        e.check(not os.path.exists(shortcut), "the Start-menu entry stayed")
        e.check(w.reg_query(UNINSTALL_KEY, "DisplayName") is None, "the apps entry stayed")
        e.check(w.reg_query(SCHEME_KEY) is None, "the link keys stayed")
    finally:
        if program is not None:
            e.end(program)
        subprocess.run([os.environ["PORTOLAN_WINESERVER"], "-k"], env=w.wine_env(), timeout=60)


e.run(main)
