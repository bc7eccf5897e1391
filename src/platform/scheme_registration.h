// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// Makes a program the handler of a URL scheme for the current user. On
// freedesktop systems: a desktop entry in the user's applications folder and
// the scheme's default in the user's mimeapps.list. On Windows: the scheme's
// keys under HKEY_CURRENT_USER\Software\Classes.
namespace platform {

struct TSchemeHandler
{
    QString Scheme;           // "portolan"
    QString Name;             // the entry's display name
    QString Comment;          // on Windows the scheme's description, "URL:" + Comment
    QString Executable;       // full path of the program
    QString Switch;           // a plain word placed before the link, e.g. "-url"
    QString Icon;             // an icon theme name
    QString DesktopFileName;  // must differ from an installed menu entry's name, which it would hide
    QString FormerDesktopFileName; // what earlier builds wrote; removed when it is ours
};

// Freedesktop systems (scheme_registration_posix.cpp):

// One argument of an Exec line, escaped so that the launcher hands exactly
// AArgument to the program. Quoted only when it holds a character that the
// desktop-entry rules reserve: simple launchers (xdg-open without a desktop)
// take the first word of Exec as it stands, quotes and all.
QString QuoteExecArgument(const QString& AArgument);

QString DesktopEntryText(const TSchemeHandler& AHandler);

// AText with the default handler of x-scheme-handler/<AScheme> set to
// ADesktopFileName; every other line is kept as it was.
QString WithDefaultHandler(const QString& AText, const QString& AScheme, const QString& ADesktopFileName);

// Whether AText is a desktop entry that a program of AExecutable's file name
// wrote for AScheme: its Exec starts such a program and its MimeType declares
// x-scheme-handler/<AScheme>. Any other entry belongs to someone else.
bool IsOwnSchemeEntry(const QString& AText, const QString& AScheme, const QString& AExecutable);

// Windows (scheme_registration_win.cpp):

// The scheme's open command: the executable's full path with the system's
// separators in double quotes, the switch, and the quoted placeholder "%1"
// in which the system puts the link.
QString OpenCommand(const QString& AExecutable, const QString& ASwitch);

// Freedesktop: removes the former desktop entry when it is ours, then writes
// the desktop entry and the mimeapps.list default, and refreshes the folder's
// desktop database when an entry changed and update-desktop-database is
// installed; true when both files were written.
// Windows: creates or opens the scheme's key and its shell\open\command key
// and writes the description, the empty "URL Protocol" value, the default
// icon and the open command; true when every key and value was written.
bool RegisterSchemeHandler(const TSchemeHandler& AHandler);

} // namespace platform
