// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// The settings file: a signed 32-bit version, the path's length n in UTF-16
// code units, then the path as 2n bytes of UTF-16LE; integers little-endian.
inline constexpr qint32 SettingsFileVersion = 1;

// "settings.dat" in the folder "Portolan" of the local application-data
// folder; the folder is created when missing.
QString SettingsFileName();

// Reads the path stored in AFileName into APath. False on any failure (missing
// or short file, newer version, bad length), and APath is then left unchanged.
bool ReadSettingsFile(const QString& AFileName, QString& APath);

// Replaces AFileName with a file holding APath. The new content is written to
// a temporary file and renamed over the old one, so a crash never leaves a
// truncated file behind.
bool WriteSettingsFile(const QString& AFileName, const QString& APath);
