// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/file_version.h"
#include "platform/signature.h"
#include "update/pe_stamp_fixture.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using stamp_fixture::OwnExecutable;
using stamp_fixture::ReadFile;
using stamp_fixture::WriteFile;

namespace {

TEST(ReplaceNames, ExtensionOfTheProgramIsReplaced)
{
    // On a Windows path the ".exe" extension is the part replaced.
    EXPECT_EQ(GetBackupFileName(QStringLiteral("C:/Games/Portolan/portolan.exe")),
              QStringLiteral("C:/Games/Portolan/portolan.bak"));
    EXPECT_EQ(GetDownloadFileName(QStringLiteral("C:/Games/Portolan/portolan.exe")),
              QStringLiteral("C:/Games/Portolan/portolan.tmp"));
}

TEST(Rename, MoveFileRefusesAnExistingTargetWhereRenameOverReplacesIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(WriteFile(a, "a"));
    ASSERT_TRUE(WriteFile(b, "b"));
    // RenameNoReplace refuses an existing target, RenameOver replaces it and removes the source,
    // and a move onto the now free name a succeeds.
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(ReadFile(b), QByteArray("b"));
    EXPECT_TRUE(RenameOver(a, b));
    EXPECT_EQ(ReadFile(b), QByteArray("a"));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(RenameNoReplace(b, a));
    EXPECT_EQ(ReadFile(a), QByteArray("a"));
}

// A folder with a running build and a download of build 65.
class Replace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Unlike the Linux fixture, no permission bits are set here, and the stamp is changed with
        // the PE variant of WithBuild.
        Exe = Dir.filePath(QStringLiteral("portolan.exe"));
        Backup = GetBackupFileName(Exe);
        Download = GetDownloadFileName(Exe);
        Old = OwnExecutable();
        New = pe_stamp_fixture::WithBuild(Old, 65);
        ASSERT_FALSE(New.isEmpty());
        ASSERT_TRUE(WriteFile(Exe, Old));
    }

    void WriteDownload(const QByteArray& AData, const platform::TSecretSeed* ASeed)
    {
        ASSERT_TRUE(WriteFile(Download, AData));
        if (ASeed) {
            ASSERT_TRUE(platform::SignFile(Download, *ASeed));
        }
    }

    QTemporaryDir Dir;
    QString Exe, Backup, Download;
    QByteArray Old, New;
    platform::TKeyPair Key = platform::MakeKeyPair();
};

TEST_F(Replace, GoodBuildTakesThePlaceAndTheOldOneBecomesTheBackup)
{
    ASSERT_TRUE(WriteFile(Backup, "backup of an earlier update"));
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);

    // With RenameNoReplace as the move function, every move must target a free name, so the swap
    // must clear each target before it moves onto it.
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, RenameNoReplace), TReplaceResult::Replaced);
    EXPECT_EQ(ReadFile(Exe), signedNew);
    EXPECT_EQ(GetFileBuild(Exe), 65);
    EXPECT_EQ(ReadFile(Backup), Old);
    EXPECT_FALSE(QFile::exists(Download));
}

TEST_F(Replace, RejectedDownloadIsDeletedAndTheExecutableUntouched)
{
    const platform::TKeyPair other = platform::MakeKeyPair();
    const struct
    {
        const char* Name;
        std::function<void()> Prepare;
        int Announced;
        TReplaceResult Expected;
    } cases[] = {
        {"wrong build number", [&] { WriteDownload(New, &Key.Seed); }, 66, TReplaceResult::WrongBuild},
        {"build of the running program", [&] { WriteDownload(Old, &Key.Seed); }, 65, TReplaceResult::WrongBuild},
        {"unsigned", [&] { WriteDownload(New, nullptr); }, 65, TReplaceResult::BadSignature},
        {"signed by another key", [&] { WriteDownload(New, &other.Seed); }, 65, TReplaceResult::BadSignature},
        {"truncated to half", [&] {
             WriteDownload(New, &Key.Seed);
             WriteFile(Download, ReadFile(Download).left(New.size() / 2));
         }, 65, TReplaceResult::BadSignature},
        {"nothing downloaded", [&] { QFile::remove(Download); }, 65, TReplaceResult::BadSignature},
    };
    // As on Linux, a rejected download must leave this backup unchanged.
    ASSERT_TRUE(WriteFile(Backup, "backup of an earlier update"));
    for (const auto& c : cases) {
        c.Prepare();
        // Every case checks against Key.Public, because this platform's table has no case without
        // a publisher key.
        EXPECT_EQ(ReplaceExecutable(Exe, Download, c.Announced, Key.Public), c.Expected) << c.Name;
        EXPECT_EQ(ReadFile(Exe), Old) << c.Name;
        EXPECT_FALSE(QFile::exists(Download)) << c.Name;
        EXPECT_EQ(ReadFile(Backup), QByteArray("backup of an earlier update")) << c.Name;
    }
}

TEST_F(Replace, BackupThatCannotBeRemovedStopsBeforeTheFirstMove)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath(Backup + QStringLiteral("/in-the-way")));
    WriteDownload(New, &Key.Seed);
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFile::exists(Download));
}

TEST_F(Replace, FailedMovePutsTheExecutableBack)
{
    WriteDownload(New, &Key.Seed);
    bool exeWasAside = false;
    // The fake move records whether its target name was free when called; that holds only if the
    // executable was already moved aside.
    auto refuse = [&](const QString&, const QString& ATo) {
        exeWasAside = !QFile::exists(ATo);
        return false;
    };
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, refuse), TReplaceResult::PlaceFailed);
    EXPECT_TRUE(exeWasAside) << "Windows moves the running program's file aside";
    // After the failed move the executable is back at its path and no backup remains.
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFile::exists(Backup));
    EXPECT_FALSE(QFile::exists(Download));
}

TEST_F(Replace, ExecutableThatCannotComeBackIsReported)
{
    WriteDownload(New, &Key.Seed);
    // Something takes the executable's name while it is aside.
    auto squat = [&](const QString&, const QString& ATo) {
        WriteFile(ATo, "squatter");
        return false;
    };
    // Because the executable cannot move back to its path, the result is RestoreFailed and the old
    // build stays under the backup name.
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, squat), TReplaceResult::RestoreFailed);
    EXPECT_EQ(ReadFile(Backup), Old) << "the old build is kept under the backup name";
    EXPECT_FALSE(QFile::exists(Download));
}

} // namespace
