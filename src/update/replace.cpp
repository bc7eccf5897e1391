#include "update/replace.h"

#include "platform/file_version.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

TReplaceResult ReplaceExecutable(const QString& AExeFile, const QString& ADownloadFile, int AUpdateVersion,
                                 const std::optional<platform::TPublicKey>& AKey, const TRenameProc& ARename)
{
    // An executable named like its own backup or download would be deleted below.
    if (SameFile(ADownloadFile, AExeFile))
        return TReplaceResult::BackupFailed;
    auto fail = [&](TReplaceResult AResult) {
        QFile::remove(ADownloadFile);
        return AResult;
    };
    const QString backup = GetBackupFileName(AExeFile);
    if (SameFile(backup, AExeFile) || SameFile(backup, ADownloadFile))
        return fail(TReplaceResult::BackupFailed);
    if (AUpdateVersion <= 0 || GetFileBuild(ADownloadFile) != AUpdateVersion)
        return fail(TReplaceResult::WrongBuild);
    if (!AKey || !platform::VerifyFileSignature(ADownloadFile, *AKey))
        return fail(TReplaceResult::BadSignature);
    // A download is created without execute permission; it takes the old file's.
    if (!QFile::setPermissions(ADownloadFile, QFile::permissions(AExeFile)))
        return fail(TReplaceResult::BackupFailed);

    QFile::remove(backup);
    if (!ARename(AExeFile, backup))
        return fail(TReplaceResult::BackupFailed);
    if (ARename(ADownloadFile, AExeFile))
        return TReplaceResult::Replaced;
    if (!ARename(backup, AExeFile))
        return TReplaceResult::RestoreFailed;
    return fail(TReplaceResult::PlaceFailed);
}
