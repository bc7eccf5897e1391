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
using TRenameProc = std::function<bool(const QString& AFrom, const QString& ATo)>;

enum class TReplaceResult {
    Replaced,       // the new build is in place, the old one under the backup name
    WrongBuild,     // the download's build number is not the announced one
    BadSignature,   // no, a damaged or a foreign signature block (or no key set)
    BackupFailed,   // the executable could not be moved aside
    PlaceFailed,    // the download could not take its place; the executable was moved back
    RestoreFailed,  // neither: the executable is under the backup name, the download kept
};

// Checks the download's build number and signature, deletes an old backup,
// renames the executable to the backup name and the download into its place.
// On failure the download is deleted and the executable stays at its path.
TReplaceResult ReplaceExecutable(const QString& AExeFile, const QString& ADownloadFile, int AUpdateVersion,
                                 const std::optional<platform::TPublicKey>& AKey,
                                 const TRenameProc& ARename = RenameNoReplace);
