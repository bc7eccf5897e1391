// SPDX-License-Identifier: GPL-2.0-or-later
// The update as a real process sees it: the dialog replaces the program's own
// file and the restart ends the process, so the program under test is
// update_host, copied into a folder of its own.

#include "platform/file_version.h"
#include "platform/signature.h"
#include "support/fake_game.h"
#include "support/http_server.h"
#include "update/replace.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace stamp_fixture;
using namespace std::chrono_literals;

namespace {

// Outcome of one host run; a default-built value (Exit -1, empty Out) is what RunHost returns when
// the process had to be killed.
struct THostRun
{
    int Exit = -1; // -1: crashed or did not end in time
    QString Out;
};

class Restart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ASSERT_TRUE(QDir().mkpath(Work()));
        // The stand-in records its starts at Exe + ".log"; its bytes become the
        // new build, and the host takes its place as the running program.
        Game = std::make_unique<TFakeGame>(Folder(), QStringLiteral("portolan"));
        ASSERT_TRUE(Game->Ready());
        NewBuild = WithBuild(ReadFile(Game->Path()), 65);
        ASSERT_FALSE(NewBuild.isEmpty()) << "the stand-in carries no build stamp";
        // Signing goes through a scratch file, and NewBuild is read back so that it holds the
        // signed bytes the server will serve.
        const QString scratch = Dir.filePath(QStringLiteral("scratch"));
        ASSERT_TRUE(WriteFile(scratch, NewBuild));
        ASSERT_TRUE(platform::SignFile(scratch, Key.Seed));
        NewBuild = ReadFile(scratch);

        Old = ReadFile(QStringLiteral(PORTOLAN_UPDATE_HOST));
        ASSERT_TRUE(WriteFile(Exe(), Old));
        // Owner read, write and execute only; without the execute bit the copied host could not be
        // started.
        ASSERT_TRUE(QFile::setPermissions(Exe(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_EQ(GetFileBuild(Exe()), 64);
    }

    QString Folder() const { return Dir.filePath(QStringLiteral("program")); }
    QString Work() const { return Dir.filePath(QStringLiteral("work")); }
    QString Exe() const { return Folder() + QStringLiteral("/portolan"); }

    // Runs the host against this server and key, with an offscreen display and data and config
    // folders inside the temporary directory, so each run starts from empty settings.
    THostRun RunHost(const QString& AMode = QString())
    {
        QProcess host;
        host.setWorkingDirectory(Work());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(environment);
        QStringList args = {Server.BaseURL(), platform::KeyHex(Key.Public)};
        if (!AMode.isEmpty())
            args << AMode;
        host.start(Exe(), args);
        // The 90 s wait is longer than the host's own 60 s limit, so a kill here means the host
        // hung past that limit.
        if (!host.waitForFinished(90'000)) {
            host.kill();
            host.waitForFinished();
            return {};
        }
        // A crash yields -1, so only a normal exit can match the statuses the tests expect.
        return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
                QString::fromUtf8(host.readAllStandardOutput())};
    }

    QTemporaryDir Dir;
    platform::TKeyPair Key = platform::MakeKeyPair();
    std::unique_ptr<TFakeGame> Game;
    QByteArray Old, NewBuild;
    // After the first part of the body the download stalls until the client goes.
    std::atomic<bool> Stall{false};
    // HEAD answers version 65. GET sends the whole signed build, or under Stall only the headers
    // and the first part of the body (a 1001-byte body keeps 501), then one zero byte every 20 ms,
    // so progress keeps rising while the body stays unfinished until the connection stops.
    TTestHttpServer Server{[this](const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection) {
        if (ARequest.Method == "HEAD") {
            AConnection.Send(TTestHttpServer::Reply(200, {{"X-Portolan-Version", "65"}}));
            return;
        }
        const std::string body = NewBuild.toStdString();
        if (!Stall) {
            AConnection.Send(TTestHttpServer::Reply(200, {}, body));
            return;
        }
        std::string reply = TTestHttpServer::Reply(200, {}, body);
        reply.resize(reply.size() - body.size() / 2);
        if (!AConnection.Send(reply))
            return;
        while (!AConnection.Stopping()) {
            if (!AConnection.Send(std::string(1, '\0')))
                return;
            std::this_thread::sleep_for(20ms);
        }
    }};
};

// Status 0 and no "closed" line show that the restart ended the process before the dialog's
// destroyed handler could exit with 3.
TEST_F(Restart, ClosingAfterTheUpdateStartsTheNewBuildWithoutArgumentsAndEndsWithStatusZero)
{
    const THostRun run = RunHost();
    EXPECT_EQ(run.Exit, 0) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("offered build 65 to build 64")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Update successful! Portolan will now restart.")));
    EXPECT_FALSE(run.Out.contains(QStringLiteral("closed"))) << "the restart skips the rest of the shut-down";

    // The new build logs each start to its log file, so one logged start with no arguments, run in
    // the host's working folder, shows how the restart launched it.
    ASSERT_TRUE(Game->WaitForStarts(1)) << "the new build was not started";
    const auto starts = Game->Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].Args.isEmpty());
    EXPECT_EQ(starts[0].WorkingDir, QDir(Work()).canonicalPath());

    EXPECT_TRUE(ReadFile(Exe()) == NewBuild);
    EXPECT_TRUE(ReadFile(GetBackupFileName(Exe())) == Old) << "the old build stays as the backup";
    EXPECT_FALSE(QFileInfo::exists(GetDownloadFileName(Exe())));
}

// With Stall set, the download can only end because the user closed the dialog.
TEST_F(Restart, ClosingDuringTheDownloadInstallsAndRestartsNothing)
{
    Stall = true;
    const THostRun run = RunHost(QStringLiteral("close-during-download"));
    // The service never finishes the body: a process that waited for it would not end.
    EXPECT_EQ(run.Exit, 3) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("closing during the download")));
    EXPECT_TRUE(ReadFile(Exe()) == Old);
    EXPECT_FALSE(QFileInfo::exists(GetBackupFileName(Exe())));
    EXPECT_FALSE(QFileInfo::exists(GetDownloadFileName(Exe())));
    // Gives a late restart time to log a start before checking that none happened.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Game->Starts().empty());
}

} // namespace
