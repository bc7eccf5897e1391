// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/regular_file.h"
#include "update/replace_system.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes AData as a new file with the mode AMode, durable before it is renamed.
bool WriteNewFile(const QString& AFile, const QByteArray& AData, mode_t AMode)
{
    const int handle = platform::CreateNewFile(AFile);
    if (handle < 0)
        return false;
    bool ok = true;
    // Short writes continue from at, for example 6 of 10 bytes and then the remaining 4. EINTR
    // retries without advancing, and a return of 0 or any other error ends the loop as a failure.
    for (qsizetype at = 0; ok && at < AData.size();) {
        const ssize_t n = ::write(handle, AData.constData() + at, static_cast<std::size_t>(AData.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += ok ? n : 0;
    }
    // The mode is set through the handle and fsync runs after it, so both the bytes and the mode
    // are on disk before any rename.
    ok = ok && ::fchmod(handle, AMode) == 0 && ::fsync(handle) == 0;
    // close runs even after a failure, and its own result also counts.
    ok = ::close(handle) == 0 && ok;
    if (!ok)
        RemoveFile(AFile);
    return ok;
}

bool ModeOf(const QString& AFile, mode_t& AMode)
{
    struct stat status {};
    if (::stat(QFile::encodeName(AFile).constData(), &status) != 0)
        return false;
    // Only the permission bits are kept; the file type, setuid, setgid and sticky bits are
    // dropped.
    AMode = status.st_mode & 0777;
    return true;
}

} // namespace

void RemoveFile(const QString& AFile)
{
    ::unlink(QFile::encodeName(AFile).constData());
}

bool WriteNewFileLike(const QString& AFile, const QByteArray& AData, const QString& AModel)
{
    mode_t mode = 0;
    return ModeOf(AModel, mode) && WriteNewFile(AFile, AData, mode);
}

// A second name, so that the executable's own name never goes away; a copy
// where the file system has no hard links.
bool MakeBackup(const QString& AExeFile, const QString& ABackup)
{
    const QByteArray exe = QFile::encodeName(AExeFile);
    const QByteArray backup = QFile::encodeName(ABackup);
    // Fails with EEXIST when the backup name exists, which is why the caller removes the old
    // backup first.
    if (::linkat(AT_FDCWD, exe.constData(), AT_FDCWD, backup.constData(), 0) == 0)
        return true;
    // Only these errors mean the file system cannot hard-link. Any other error, such as EEXIST or
    // EACCES, fails the backup.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
        return false;
    mode_t mode = 0;
    const platform::TRegularFile file(AExeFile, platform::TRegularFile::TLinks::Follow);
    const std::optional<QByteArray> data = file.ReadAll(platform::MaxSignedFileSize);
    return data && ModeOf(AExeFile, mode) && WriteNewFile(ABackup, *data, mode);
}

bool UndoBackup(const QString&, const QString& ABackup)
{
    // On Linux the executable never lost its name, so undoing only removes the second name, and
    // this always reports success.
    RemoveFile(ABackup);
    return true;
}

bool RenameNoReplace(const QString& AFrom, const QString& ATo)
{
    const QByteArray from = QFile::encodeName(AFrom);
    const QByteArray to = QFile::encodeName(ATo);
    // With RENAME_NOREPLACE the call fails with EEXIST when ATo exists, instead of replacing it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean the flag or the call itself is unsupported; other errors are real
    // failures.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link also refuses an existing target.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    // If the source name cannot be removed, the new link is dropped again so that only AFrom
    // remains.
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

bool RenameOver(const QString& AFrom, const QString& ATo)
{
    // rename replaces an existing ATo in one step.
    return ::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) == 0;
}
