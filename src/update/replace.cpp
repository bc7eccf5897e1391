// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/file_version.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ChangeExtension(const QString& AFile, QLatin1StringView AExtension)
{
    const qsizetype slash = AFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = AFile.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (a hidden file) is not an extension.
    if (dot > slash + 1)
        return AFile.left(dot) + AExtension;
    return AFile + AExtension;
}

void Unlink(const QString& AFile)
{
    ::unlink(QFile::encodeName(AFile).constData());
}

// Writes AData as a new file with the mode AMode, durable before it is renamed.
bool WriteNewFile(const QString& AFile, const QByteArray& AData, mode_t AMode)
{
    const int handle = platform::CreateNewFile(AFile);
    if (handle < 0)
        return false;
    bool ok = true;
    for (qsizetype at = 0; ok && at < AData.size();) {
        const ssize_t n = ::write(handle, AData.constData() + at, static_cast<std::size_t>(AData.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        at += ok ? n : 0;
    }
    ok = ok && ::fchmod(handle, AMode) == 0 && ::fsync(handle) == 0;
    ok = ::close(handle) == 0 && ok;
    if (!ok)
        Unlink(AFile);
    return ok;
}

// Gives the executable the backup name as a second name, so that its own name
// never goes away; a copy where the file system has no hard links.
bool MakeBackup(const QString& AExeFile, const QString& ABackup, mode_t AMode)
{
    const QByteArray exe = QFile::encodeName(AExeFile);
    const QByteArray backup = QFile::encodeName(ABackup);
    if (::linkat(AT_FDCWD, exe.constData(), AT_FDCWD, backup.constData(), 0) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
        return false;
    const platform::TRegularFile file(AExeFile, platform::TRegularFile::TLinks::Follow);
    const std::optional<QByteArray> data = file.ReadAll(platform::MaxSignedFileSize);
    return data && WriteNewFile(ABackup, *data, AMode);
}

bool SameFile(const QString& A, const QString& B)
{
    const QFileInfo a(A), b(B);
    if (a.absoluteFilePath() == b.absoluteFilePath())
        return true;
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

} // namespace

QString GetBackupFileName(const QString& AExeFile)
{
    return ChangeExtension(AExeFile, QLatin1StringView(".bak"));
}

QString GetDownloadFileName(const QString& AExeFile)
{
    return ChangeExtension(AExeFile, QLatin1StringView(".tmp"));
}

bool RenameNoReplace(const QString& AFrom, const QString& ATo)
{
    const QByteArray from = QFile::encodeName(AFrom);
    const QByteArray to = QFile::encodeName(ATo);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link also refuses an existing target.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

bool RenameOver(const QString& AFrom, const QString& ATo)
{
    return ::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) == 0;
}

TReplaceResult ReplaceExecutable(const QString& AExeFile, const QString& ADownloadFile, int AUpdateVersion,
                                 const std::optional<platform::TPublicKey>& AKey, const TRenameProc& ARename)
{
    // An executable named like its own backup or download would be deleted below.
    if (SameFile(ADownloadFile, AExeFile))
        return TReplaceResult::BackupFailed;
    auto fail = [&](TReplaceResult AResult) {
        Unlink(ADownloadFile);
        return AResult;
    };
    const QString backup = GetBackupFileName(AExeFile);
    if (SameFile(backup, AExeFile) || SameFile(backup, ADownloadFile))
        return fail(TReplaceResult::BackupFailed);
    if (!AKey)
        return fail(TReplaceResult::BadSignature);

    std::optional<QByteArray> image;
    {
        const platform::TRegularFile download(ADownloadFile, platform::TRegularFile::TLinks::Refuse);
        image = download.ReadAll(platform::MaxSignedFileSize);
    }
    // The signature trusts nothing in the file, so it comes before anything
    // reads the file's structure.
    if (!image || !platform::VerifySignature(*image, *AKey))
        return fail(TReplaceResult::BadSignature);
    if (AUpdateVersion <= 0 || GetImageBuild(*image) != AUpdateVersion)
        return fail(TReplaceResult::WrongBuild);

    struct stat exe {};
    if (::stat(QFile::encodeName(AExeFile).constData(), &exe) != 0)
        return fail(TReplaceResult::BackupFailed);
    // A download is created without execute permission; the new file takes the old one's.
    if (!WriteNewFile(ADownloadFile, *image, exe.st_mode & 0777))
        return fail(TReplaceResult::PlaceFailed);

    Unlink(backup);
    if (!MakeBackup(AExeFile, backup, exe.st_mode & 0777))
        return fail(TReplaceResult::BackupFailed);
    if (!ARename(ADownloadFile, AExeFile)) {
        Unlink(backup);
        return fail(TReplaceResult::PlaceFailed);
    }
    return TReplaceResult::Replaced;
}
