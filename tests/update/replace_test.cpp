#include "update/replace.h"

#include "platform/file_version.h"
#include "platform/signature.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace stamp_fixture;

namespace {

TEST(ReplaceNames, ExtensionOfTheFileNameIsReplaced)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/portolan/portolan", "/opt/portolan/portolan"},
        {"/opt/portolan/app.exe", "/opt/portolan/app"},
        {"/opt/p.d/portolan", "/opt/p.d/portolan"},
        {"/opt/a.b.c", "/opt/a.b"},
        {"/home/u/.portolan", "/home/u/.portolan"},
        {"portolan", "portolan"},
    };
    for (const auto& [exe, stem] : cases) {
        EXPECT_EQ(GetBackupFileName(QString::fromLatin1(exe)), QString::fromLatin1(stem) + QStringLiteral(".bak")) << exe;
        EXPECT_EQ(GetDownloadFileName(QString::fromLatin1(exe)), QString::fromLatin1(stem) + QStringLiteral(".tmp")) << exe;
    }
}

// A folder with a running build 64 and a download of build 65.
class Replace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Exe = Dir.filePath(QStringLiteral("portolan"));
        Backup = GetBackupFileName(Exe);
        Download = GetDownloadFileName(Exe);
        Old = OwnExecutable();
        New = WithBuild(Old, 65);
        ASSERT_FALSE(New.isEmpty());
        ASSERT_TRUE(WriteFile(Exe, Old));
        ASSERT_TRUE(QFile::setPermissions(Exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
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

TEST_F(Replace, GoodBuildTakesThePlaceAndLeavesTheBackup)
{
    ASSERT_TRUE(WriteFile(Backup, "backup of an earlier update"));
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);

    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::Replaced);
    EXPECT_EQ(ReadFile(Exe), signedNew);
    EXPECT_EQ(GetFileBuild(Exe), 65);
    EXPECT_EQ(ReadFile(Backup), Old);
    EXPECT_FALSE(QFile::exists(Download));
    EXPECT_TRUE(QFile::permissions(Exe) & QFile::ExeOwner) << "the new build must be startable";
}

TEST_F(Replace, RejectedDownloadIsDeletedAndTheExecutableUntouched)
{
    const platform::TKeyPair other = platform::MakeKeyPair();
    const struct
    {
        const char* Name;
        std::function<void()> Prepare;
        int Announced;
        std::optional<platform::TPublicKey> Key;
        TReplaceResult Expected;
    } cases[] = {
        {"wrong build number", [&] { WriteDownload(New, &Key.Seed); }, 66, Key.Public, TReplaceResult::WrongBuild},
        {"build of the running program", [&] { WriteDownload(Old, &Key.Seed); }, 65, Key.Public, TReplaceResult::WrongBuild},
        {"unsigned", [&] { WriteDownload(New, nullptr); }, 65, Key.Public, TReplaceResult::BadSignature},
        {"signed by another key", [&] { WriteDownload(New, &other.Seed); }, 65, Key.Public, TReplaceResult::BadSignature},
        {"no publisher key set", [&] { WriteDownload(New, &Key.Seed); }, 65, std::nullopt, TReplaceResult::BadSignature},
        {"truncated in the signature", [&] {
             WriteDownload(New, &Key.Seed);
             WriteFile(Download, ReadFile(Download).chopped(10));
         }, 65, Key.Public, TReplaceResult::BadSignature},
        {"truncated to half", [&] {
             WriteDownload(New, &Key.Seed);
             WriteFile(Download, ReadFile(Download).left(New.size() / 2));
         }, 65, Key.Public, TReplaceResult::WrongBuild},
        {"changed after signing", [&] {
             WriteDownload(New, &Key.Seed);
             QByteArray data = ReadFile(Download);
             data[1000] = char(data[1000] ^ 0x40);
             WriteFile(Download, data);
         }, 65, Key.Public, TReplaceResult::BadSignature},
        {"empty download", [&] { WriteDownload(QByteArray(), nullptr); }, 65, Key.Public, TReplaceResult::WrongBuild},
        {"nothing downloaded", [&] { QFile::remove(Download); }, 65, Key.Public, TReplaceResult::WrongBuild},
    };
    ASSERT_TRUE(WriteFile(Backup, "backup of an earlier update"));
    for (const auto& c : cases) {
        c.Prepare();
        EXPECT_EQ(ReplaceExecutable(Exe, Download, c.Announced, c.Key), c.Expected) << c.Name;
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

TEST_F(Replace, FailedSecondMoveRestoresTheExecutable)
{
    WriteDownload(New, &Key.Seed);
    auto rename = [&](const QString& AFrom, const QString& ATo) {
        return AFrom != Download && RenameNoReplace(AFrom, ATo);
    };
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, rename), TReplaceResult::PlaceFailed);
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFile::exists(Backup));
    EXPECT_FALSE(QFile::exists(Download));
}

TEST_F(Replace, FailedRestoreKeepsBothFiles)
{
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);
    int calls = 0;
    auto rename = [&](const QString& AFrom, const QString& ATo) { return ++calls == 1 && RenameNoReplace(AFrom, ATo); };
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, rename), TReplaceResult::RestoreFailed);
    EXPECT_EQ(ReadFile(Backup), Old);
    EXPECT_EQ(ReadFile(Download), signedNew);
}

// An executable named like its own backup must not be deleted as the old backup.
TEST_F(Replace, ExecutableNamedLikeItsBackupIsLeftAlone)
{
    const QString exe = Backup;
    ASSERT_TRUE(QFile::rename(Exe, exe));
    WriteDownload(New, &Key.Seed);
    EXPECT_EQ(ReplaceExecutable(exe, Download, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(exe), Old);
    EXPECT_EQ(ReplaceExecutable(exe, exe, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(exe), Old);
}

TEST(RenameNoReplace, RefusesAnExistingTarget)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(WriteFile(a, "A"));
    ASSERT_TRUE(WriteFile(b, "B"));
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(ReadFile(a), QByteArray("A"));
    EXPECT_EQ(ReadFile(b), QByteArray("B"));
    ASSERT_TRUE(QFile::remove(b));
    EXPECT_TRUE(RenameNoReplace(a, b));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ReadFile(b), QByteArray("A"));
}

} // namespace
