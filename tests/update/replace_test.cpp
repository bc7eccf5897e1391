// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/replace.h"

#include "platform/file_version.h"
#include "platform/signature.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace stamp_fixture;

namespace {

// The permission bits, as the file system holds them.
mode_t ModeOf(const QString& AFile)
{
    // Keeps the setuid, setgid and sticky bits as well as the rwx bits; a failed stat gives
    // mode_t(-1), which never equals any mode the tests expect, because those all fit in 07777.
    struct stat status {};
    return ::stat(QFile::encodeName(AFile).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

void SetMode(const QString& AFile, mode_t AMode)
{
    // Sets exact octal bits such as 0640 through chmod; a failed ASSERT here returns from this
    // helper only, not from the calling test.
    ASSERT_EQ(::chmod(QFile::encodeName(AFile).constData(), AMode), 0);
}

TEST(ReplaceNames, ExtensionOfTheFileNameIsReplaced)
{
    // Only an extension in the last path component is replaced: "/opt/a.b.c" becomes
    // "/opt/a.b.bak". A dot inside a folder name ("p.d") or a leading dot (".portolan") is not an
    // extension, so the suffix is appended to the whole name.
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
        // The test binary is itself stamped by the build, so its bytes act as the running build;
        // New is the same image restamped to 65.
        Old = OwnExecutable();
        New = WithBuild(Old, 65);
        // WithBuild returns an empty array when it finds no stamp, and that stops the test here.
        ASSERT_FALSE(New.isEmpty());
        ASSERT_TRUE(WriteFile(Exe, Old));
        // Owner read, write and execute only, which is 0700; HardLinkedDownloadIsCopiedNotMoved
        // expects the replaced executable to end up with the same mode.
        ASSERT_TRUE(QFile::setPermissions(Exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A null ASeed leaves the download unsigned; with a seed, SignFile adds the signature block to
    // the file in place.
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
    // Every test gets a fresh key pair, so a signature made in one test never verifies in another.
    platform::TKeyPair Key = platform::MakeKeyPair();
};

TEST_F(Replace, GoodBuildTakesThePlaceAndLeavesTheBackup)
{
    // A stale backup is planted so that the test shows it gets overwritten with the old
    // executable.
    ASSERT_TRUE(WriteFile(Backup, "backup of an earlier update"));
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);

    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::Replaced);
    // The installed file equals the signed download including its signature block, not the
    // unsigned New bytes.
    EXPECT_EQ(ReadFile(Exe), signedNew);
    EXPECT_EQ(GetFileBuild(Exe), 65);
    EXPECT_EQ(ReadFile(Backup), Old);
    EXPECT_FALSE(QFile::exists(Download));
    EXPECT_TRUE(QFile::permissions(Exe) & QFile::ExeOwner) << "the new build must be startable";
}

TEST_F(Replace, RejectedDownloadIsDeletedAndTheExecutableUntouched)
{
    // This key belongs to the "signed by another key" case: a valid signature, but not by the key
    // that is checked.
    const platform::TKeyPair other = platform::MakeKeyPair();
    const struct
    {
        const char* Name;
        std::function<void()> Prepare;
        int Announced;
        // std::nullopt stands for a build without a publisher key; such a build must reject even a
        // correctly signed download.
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
             // Dropping the last 10 bytes cuts into the signature block at the end of the file
             // while the content stays whole.
             WriteFile(Download, ReadFile(Download).chopped(10));
         }, 65, Key.Public, TReplaceResult::BadSignature},
        {"truncated to half", [&] {
             WriteDownload(New, &Key.Seed);
             WriteFile(Download, ReadFile(Download).left(New.size() / 2));
         }, 65, Key.Public, TReplaceResult::BadSignature},
        {"changed after signing", [&] {
             WriteDownload(New, &Key.Seed);
             QByteArray data = ReadFile(Download);
             // Byte 1000 lies in the content, far ahead of the signature block at the end;
             // flipping bit 0x40 changes one bit after signing.
             data[1000] = char(data[1000] ^ 0x40);
             WriteFile(Download, data);
         }, 65, Key.Public, TReplaceResult::BadSignature},
        {"empty download", [&] { WriteDownload(QByteArray(), nullptr); }, 65, Key.Public, TReplaceResult::BadSignature},
        {"nothing downloaded", [&] { QFile::remove(Download); }, 65, Key.Public, TReplaceResult::BadSignature},
    };
    // The backup is written once, before the loop, and each case checks it again: a rejected
    // download must never reach the backup step.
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
    // A folder that is not empty sits at the backup name; the old backup cannot be removed, so the
    // swap must stop before it moves the executable.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(Backup + QStringLiteral("/in-the-way")));
    WriteDownload(New, &Key.Seed);
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFile::exists(Download));
}

TEST_F(Replace, FailedMoveLeavesTheExecutableAndNoBackup)
{
    WriteDownload(New, &Key.Seed);
    // A move function that always fails; on this platform the executable is expected to stay in
    // place and no backup to appear.
    auto refuse = [](const QString&, const QString&) { return false; };
    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public, refuse), TReplaceResult::PlaceFailed);
    EXPECT_EQ(ReadFile(Exe), Old);
    EXPECT_FALSE(QFile::exists(Backup));
    EXPECT_FALSE(QFile::exists(Download));
}

// Things planted at the download name, in the folder or pointing out of it.
TEST_F(Replace, PlantedDownloadsAreNeverInstalledAndNothingOutsideChanges)
{
    QTemporaryDir outside;
    // This file holds a validly signed build, so following a link to it would pass the signature
    // check; the case still expects BadSignature.
    const QString signedElsewhere = outside.filePath(QStringLiteral("signed"));
    const QString precious = outside.filePath(QStringLiteral("precious"));
    // 0640 differs from the 0700 an installed executable gets, so a chmod that went through a link
    // would show in the mode checks.
    constexpr mode_t OutsideMode = 0640;
    const QByteArray preciousText("must stay as it is");
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);
    // The download name is cleared so that each case plants its own kind of file there.
    ASSERT_TRUE(QFile::remove(Download));
    auto plantOutside = [&] {
        ASSERT_TRUE(WriteFile(signedElsewhere, signedNew));
        ASSERT_TRUE(WriteFile(precious, preciousText));
        SetMode(signedElsewhere, OutsideMode);
        SetMode(precious, OutsideMode);
    };

    const struct
    {
        const char* Name;
        std::function<void()> Plant;
    } cases[] = {
        {"symbolic link to a signed build elsewhere", [&] { ASSERT_TRUE(QFile::link(signedElsewhere, Download)); }},
        {"symbolic link to a file outside", [&] { ASSERT_TRUE(QFile::link(precious, Download)); }},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(Download).constData(), 0600), 0); }},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(Download + QStringLiteral("/inside"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The outside files are rewritten and their modes reset each round, so one case cannot
        // hide what the next does to them.
        plantOutside();
        c.Plant();
        EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::BadSignature);
        EXPECT_EQ(ReadFile(Exe), Old);
        EXPECT_FALSE(QFileInfo(Exe).isSymLink());
        EXPECT_EQ(ReadFile(signedElsewhere), signedNew);
        EXPECT_EQ(ModeOf(signedElsewhere), OutsideMode);
        EXPECT_EQ(ReadFile(precious), preciousText);
        EXPECT_EQ(ModeOf(precious), OutsideMode);
        // Only one of the two removals applies to each case: the first to the planted folder, the
        // second to the link or the pipe.
        QDir(Download).removeRecursively();
        QFile::remove(Download);
    }
}

// A second name of a signed build elsewhere: what is installed is a new file
// with the checked bytes, so the file elsewhere keeps its mode and its one name.
TEST_F(Replace, HardLinkedDownloadIsCopiedNotMoved)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("signed"));
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);
    // The file is renamed away and then linked back, so the download name and elsewhere become two
    // names of one inode.
    ASSERT_TRUE(QFile::rename(Download, elsewhere));
    SetMode(elsewhere, 0600);
    // A hard link cannot cross file systems, so the test is skipped when the link fails.
    if (::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(Download).constData()) != 0)
        GTEST_SKIP() << "the temporary folders lie on different file systems";

    EXPECT_EQ(ReplaceExecutable(Exe, Download, 65, Key.Public), TReplaceResult::Replaced);
    EXPECT_EQ(ReadFile(Exe), signedNew);
    // The executable gets 0700 while elsewhere keeps 0600 and a single link, so the installed file
    // is a separate inode and the download's name was removed.
    EXPECT_EQ(ModeOf(Exe), 0700u);
    EXPECT_EQ(ModeOf(elsewhere), 0600u);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
}

// The download is cut short through a handle of its own as soon as the check
// starts reading it. Wherever the cut lands, no cut file is installed and
// nothing crashes.
TEST_F(Replace, DownloadTruncatedDuringTheCheckIsNeverInstalledCut)
{
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);
    // A write handle opened before the call lets the cutter truncate the file without opening it
    // again while the check runs.
    const int cutHandle = ::open(QFile::encodeName(Download).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(cutHandle, 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // IN_ACCESS fires when the file is read, so the check's first read of the download wakes the
    // cutter.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(Download).constData(), IN_ACCESS), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> cut{false};
    std::thread cutter([&] {
        // Room for one inotify event carrying the longest possible name.
        char event[sizeof(inotify_event) + NAME_MAX + 1];
        while (!done) {
            pollfd p{watch, POLLIN, 0};
            // A 20 ms poll lets the thread notice done and return if the check never reads the
            // file.
            if (::poll(&p, 1, 20) > 0 && ::read(watch, event, sizeof(event)) > 0) {
                // The file is cut to a third of its signed size; cut records whether the
                // truncation worked.
                cut = ::ftruncate(cutHandle, signedNew.size() / 3) == 0;
                return;
            }
        }
    });
    const TReplaceResult result = ReplaceExecutable(Exe, Download, 65, Key.Public);
    done = true;
    cutter.join();
    ::close(watch);
    ::close(cutHandle);

    EXPECT_TRUE(cut.load()) << "the check read the download";
    // Two outcomes are accepted: the check read everything before the cut and installed the whole
    // build, or it saw the cut and rejected it.
    EXPECT_TRUE(result == TReplaceResult::Replaced || result == TReplaceResult::BadSignature) << int(result);
    const QByteArray installed = ReadFile(Exe);
    EXPECT_TRUE(installed == Old || installed == signedNew) << "installed " << installed.size() << " bytes";
    // The new build is at the path exactly when the result is Replaced, so a rejection never
    // leaves the new file installed.
    EXPECT_EQ(installed == signedNew, result == TReplaceResult::Replaced);
    EXPECT_FALSE(QFile::exists(Download));
}

// A child process does the swap and is killed around each of its moves: the
// executable's path must never be empty, whatever step the kill hits.
TEST_F(Replace, KillDuringTheSwapAlwaysLeavesAnExecutable)
{
    WriteDownload(New, &Key.Seed);
    const QByteArray signedNew = ReadFile(Download);
    // Each move counts two steps, so killAt from 0 to 5 reaches the points before and after each
    // of up to three moves; a killAt past the last step lets the swap finish.
    for (int killAt = 0; killAt < 6; ++killAt) {
        SCOPED_TRACE(killAt);
        // Both files are reset each round, because a killed swap leaves them wherever the kill
        // hit.
        ASSERT_TRUE(WriteFile(Exe, Old));
        ASSERT_TRUE(WriteFile(Download, signedNew));
        // Forking confines SIGKILL to the child; the child ends through _exit, so it skips exit
        // handlers and the parent's test state.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Even steps stop before a move acts, odd steps right after it.
            int step = 0;
            auto move = [&](const QString& AFrom, const QString& ATo) {
                if (step++ == killAt)
                    ::raise(SIGKILL);
                // RenameOver does the real move between the two kill points.
                const bool moved = RenameOver(AFrom, ATo);
                if (step++ == killAt)
                    ::raise(SIGKILL);
                return moved;
            };
            ReplaceExecutable(Exe, Download, 65, Key.Public, move);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const QByteArray atPath = ReadFile(Exe);
        EXPECT_TRUE(atPath == Old || atPath == signedNew) << "nothing whole at the path: " << atPath.size() << " bytes";
        // Only a child that was never killed exits normally, and then the swap ran to its end.
        if (WIFEXITED(status)) {
            EXPECT_EQ(atPath, signedNew) << "a swap that ran to its end installs the new build";
        } else {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
        }
        if (QFile::exists(Backup)) {
            // Any backup left behind must be the whole old build, never a partial or new one.
            EXPECT_EQ(ReadFile(Backup), Old);
        }
    }
}

// An executable named like its own backup must not be deleted as the old backup.
TEST_F(Replace, ExecutableNamedLikeItsBackupIsLeftAlone)
{
    // GetBackupFileName of "portolan.bak" is "portolan.bak", so removing the old backup would
    // delete the executable itself.
    const QString exe = Backup;
    ASSERT_TRUE(QFile::rename(Exe, exe));
    WriteDownload(New, &Key.Seed);
    EXPECT_EQ(ReplaceExecutable(exe, Download, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(exe), Old);
    // The same holds when the download name is also the executable's own name.
    EXPECT_EQ(ReplaceExecutable(exe, exe, 65, Key.Public), TReplaceResult::BackupFailed);
    EXPECT_EQ(ReadFile(exe), Old);
}

TEST(RenameNoReplace, RefusesAnExistingTarget)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(WriteFile(a, "A"));
    ASSERT_TRUE(WriteFile(b, "B"));
    // A failed RenameNoReplace leaves both files as they were; once the target is gone, the same
    // call moves the file.
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_EQ(ReadFile(a), QByteArray("A"));
    EXPECT_EQ(ReadFile(b), QByteArray("B"));
    ASSERT_TRUE(QFile::remove(b));
    EXPECT_TRUE(RenameNoReplace(a, b));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(ReadFile(b), QByteArray("A"));
}

} // namespace
