// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/regular_file.h"
#include "update/replace_system.h"

#include <QDir>

#include <algorithm>

#include <io.h>
#include <windows.h>

namespace {

std::wstring NativeName(const QString& AFile)
{
    // The W calls need a wide string with backslash separators.
    return QDir::toNativeSeparators(AFile).toStdWString();
}

} // namespace

void RemoveFile(const QString& AFile)
{
    ::DeleteFileW(NativeName(AFile).c_str());
}

// Windows keeps no permission bits that the new file would have to copy.
bool WriteNewFileLike(const QString& AFile, const QByteArray& AData, const QString&)
{
    const int handle = platform::CreateNewFile(AFile);
    if (handle < 0)
        return false;
    bool ok = true;
    for (qsizetype at = 0; ok && at < AData.size();) {
        // Each write is capped at 1 << 30 bytes because _write takes an unsigned count and returns
        // an int. For example, a 3 GiB image goes out as three 1 GiB writes.
        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(AData.size() - at, 1 << 30));
        const int n = ::_write(handle, AData.constData() + at, chunk);
        ok = n > 0;
        at += ok ? n : 0;
    }
    // _commit flushes the file to disk before the rename, in the role that fsync plays on POSIX.
    ok = ok && ::_commit(handle) == 0;
    ok = ::_close(handle) == 0 && ok;
    if (!ok)
        RemoveFile(AFile);
    return ok;
}

bool MakeBackup(const QString& AExeFile, const QString& ABackup)
{
    // A move, not a link: the running executable's file can be renamed but not replaced.
    return RenameNoReplace(AExeFile, ABackup);
}

bool UndoBackup(const QString& AExeFile, const QString& ABackup)
{
    return RenameNoReplace(ABackup, AExeFile);
}

bool RenameNoReplace(const QString& AFrom, const QString& ATo)
{
    // MoveFileW without flags fails when ATo exists.
    return ::MoveFileW(NativeName(AFrom).c_str(), NativeName(ATo).c_str()) != 0;
}

bool RenameOver(const QString& AFrom, const QString& ATo)
{
    // MOVEFILE_REPLACE_EXISTING overwrites ATo, and MOVEFILE_WRITE_THROUGH returns only once the
    // move is flushed to disk.
    return ::MoveFileExW(NativeName(AFrom).c_str(), NativeName(ATo).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
