// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/file_version.h"
#include "platform/regular_file.h"
#include "update/replace_system.h"

#include <QFileInfo>

namespace {

QString ChangeExtension(const QString& AFile, QLatin1StringView AExtension)
{
    const qsizetype slash = AFile.lastIndexOf(QLatin1Char('/'));
    // Example: "/a/prog.exe" becomes "/a/prog.bak". "/a/.prog" and "/a.d/prog" have no extension,
    // so the suffix is appended to them. With no slash, slash is -1, so "x.exe" still counts as
    // having one.
    const qsizetype dot = AFile.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (a hidden file) is not an extension.
    if (dot > slash + 1)
        return AFile.left(dot) + AExtension;
    return AFile + AExtension;
}

bool SameFile(const QString& A, const QString& B)
{
    const QFileInfo a(A), b(B);
    // Paths spelled alike match even when neither file exists. Canonical paths, which resolve
    // links, are compared only when both files exist.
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

TReplaceResult ReplaceExecutable(const QString& AExeFile, const QString& ADownloadFile, int AUpdateVersion,
                                 const std::optional<platform::TPublicKey>& AKey, const TRenameProc& ARename)
{
    // An executable named like its own backup or download would be deleted below.
    if (SameFile(ADownloadFile, AExeFile))
        return TReplaceResult::BackupFailed;
    // Every failure after this point deletes the download. The check above returns without
    // deleting, since there the download is the executable itself.
    auto fail = [&](TReplaceResult AResult) {
        RemoveFile(ADownloadFile);
        return AResult;
    };
    const QString backup = GetBackupFileName(AExeFile);
    // A backup name equal to either file would make RemoveFile(backup) below delete it.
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
    // The build number comes from the bytes already checked, never from a second read of the file.
    if (AUpdateVersion <= 0 || GetImageBuild(*image) != AUpdateVersion)
        return fail(TReplaceResult::WrongBuild);

    if (!QFileInfo::exists(AExeFile))
        return fail(TReplaceResult::BackupFailed);
    if (!WriteNewFileLike(ADownloadFile, *image, AExeFile))
        return fail(TReplaceResult::PlaceFailed);

    // The old backup goes first, because both platforms' MakeBackup fail when the backup name
    // already exists.
    RemoveFile(backup);
    if (!MakeBackup(AExeFile, backup))
        return fail(TReplaceResult::BackupFailed);
    // If the rename fails, the backup is undone. The result is PlaceFailed when that succeeds and
    // RestoreFailed when the executable stays moved aside.
    if (!ARename(ADownloadFile, AExeFile))
        return fail(UndoBackup(AExeFile, backup) ? TReplaceResult::PlaceFailed : TReplaceResult::RestoreFailed);
    return TReplaceResult::Replaced;
}
