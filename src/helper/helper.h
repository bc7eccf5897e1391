// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// Small stateless helpers used across the program; every function is re-entrant.

// The shell's identifier of the per-user local application-data folder.
inline constexpr int CSIDL_LOCAL_APPDATA = 28;

// True when a new file can be created in AFolder (probes with "chk.tmp").
bool IsDirectoryWritable(const QString& AFolder);

// Path of a per-user special folder; empty for identifiers without a stand-in.
QString GetSpecialFolder(int AFolder, bool ACreate);

// The local application-data folder extended by ASubFolder; ends in a path
// delimiter unless ASubFolder is empty.
QString GetAppDataFolder(const QString& ASubFolder, bool ACreate);

// A-Z lowered and every other character kept, for names that are compared as
// ASCII while the rest sorts as sent.
inline QChar AsciiLower(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}
QString AsciiLower(QString AText);

// Monotonic milliseconds with fractions, from an arbitrary origin.
double GetTickCountPrecise();

// Case-insensitive order in which runs of digits compare by value ("a9" < "a10").
int CompareNatural(const QString& A, const QString& B);

// The size in bytes, KB, MB or GB (1024 steps), at most 20 characters.
QString FormatByteSize(std::int64_t ASize);

// The current local date-time as days since 1899-12-30 with fractions.
double NowDateTime();
