// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/signature.h"

#include <QString>

#include <functional>
#include <optional>

// Putting a downloaded build in the place of the running executable.

// The executable's path with its extension replaced (or ".bak" appended).
QString GetBackupFileName(const QString& AExeFile);
// The executable's path with ".tmp" in place of its extension.
QString GetDownloadFileName(const QString& AExeFile);

// A rename that fails when ATo exists.
bool RenameNoReplace(const QString& AFrom, const QString& ATo);
// A rename that puts AFrom in the place of ATo at once: ATo names either the
// old or the new file at every moment.
bool RenameOver(const QString& AFrom, const QString& ATo);
using TRenameProc = std::function<bool(const QString& AFrom, const QString& ATo)>;

enum class TReplaceResult {
    Replaced,       // the new build is in place, the old one under the backup name
    WrongBuild,     // the download's build number is not the announced one
    BadSignature,   // no, a damaged or a foreign signature block (or no key set)
    BackupFailed,   // the executable could not be moved aside
    PlaceFailed,    // the download could not take its place; the executable is untouched
    RestoreFailed,  // Windows: the executable, moved aside, could not be moved back
};

// Takes the download only when it is a regular file at that very name (no
// link, pipe or folder), checks its signature and then its build number from
// the bytes it read, and writes those bytes as a new file at the download
// name, so that what is installed is exactly what was checked. The old backup
// is deleted, the executable gets the backup name (on Linux as a second name,
// on Windows by a move), and ARename moves the new file to the executable's
// path. On failure the download is deleted and the executable is at its path:
// on Linux at every moment, on Windows once it is moved back.
TReplaceResult ReplaceExecutable(const QString& AExeFile, const QString& ADownloadFile, int AUpdateVersion,
                                 const std::optional<platform::TPublicKey>& AKey,
                                 const TRenameProc& ARename = RenameOver);
