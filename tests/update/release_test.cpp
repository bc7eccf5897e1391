// SPDX-License-Identifier: GPL-2.0-or-later
// scripts/release end to end: a throw-away key, a Release build that holds its
// public half, and the signed result installed by an older program over the
// loopback update service.

#include "platform/file_version.h"
#include "platform/signature.h"
#include "support/http_server.h"
#include "support/run_tool.h"
#include "update/replace.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace stamp_fixture;

TEST(Release, ScriptMakesAnUpdateThatTheProgramWithItsKeyInstalls)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("throw-away.key"));
    // The keygen command writes the secret key to keyFile and prints the public half as hex on
    // standard output; the text is trimmed and parsed here, so a key that fails to parse stops the
    // test before any build starts.
    const TRun keygen = RunTool(QStringLiteral(PORTOLAN_BIN_DIR "/portolan-sign"), {QStringLiteral("keygen"), keyFile});
    ASSERT_EQ(keygen.Exit, 0);
    const QString publicHex = QString::fromLatin1(keygen.Out).trimmed();
    const auto publicKey = platform::ReadKeyHex(publicHex);
    ASSERT_TRUE(publicKey.has_value());

    // The build folder outlives the test, so that later runs only rebuild what changed.
    const QString out = dir.filePath(QStringLiteral("release"));
    QProcess release;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script gets the build to produce through this variable, taken from the test's own build
    // setting, on top of the inherited environment.
    environment.insert(QStringLiteral("PORTOLAN_RELEASE_BUILD"), QStringLiteral(PORTOLAN_RELEASE_BUILD));
    release.setProcessEnvironment(environment);
    // Merged channels put the script's standard error into the same log, which is printed when
    // either of the next two assertions fails.
    release.setProcessChannelMode(QProcess::MergedChannels);
    release.start(QStringLiteral(PORTOLAN_SOURCE_DIR "/scripts/release"), {keyFile, out});
    // A timeout of -1 waits without limit, because a full Release build has no predictable
    // duration.
    ASSERT_TRUE(release.waitForFinished(-1));
    const QByteArray log = release.readAll();
    ASSERT_EQ(release.exitStatus(), QProcess::NormalExit) << log.toStdString();
    ASSERT_EQ(release.exitCode(), 0) << log.toStdString();

    const QString released = out + QStringLiteral("/portolan");
    const QByteArray executable = ReadFile(released);
    EXPECT_EQ(ReadFile(out + QStringLiteral("/version")), QByteArray::number(PORTOLAN_EXPECTED_BUILD) + '\n');
    EXPECT_EQ(GetFileBuild(released), PORTOLAN_EXPECTED_BUILD);
    EXPECT_TRUE(platform::VerifyFileSignature(released, *publicKey));
    EXPECT_TRUE(QFileInfo(released).isExecutable());
    // The public key must be found as its hex text inside the released bytes.
    EXPECT_TRUE(executable.contains(publicHex.toLatin1())) << "the release must trust the key that signed it";
    // The trimmed contents of the secret key file must not appear anywhere in the released bytes.
    EXPECT_FALSE(executable.contains(ReadFile(keyFile).trimmed())) << "the secret key went into the release";

    // An older program holding the same public key takes it from the service.
    const QByteArray announced = ReadFile(out + QStringLiteral("/version")).trimmed();
    // A HEAD request gets the announced build in the version header, and any other method gets the
    // released executable as the body.
    TTestHttpServer server([&](const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection) {
        if (ARequest.Method == "HEAD")
            AConnection.Send(TTestHttpServer::Reply(200, {{"X-Portolan-Version", announced.toStdString()}}));
        else
            AConnection.Send(TTestHttpServer::Reply(200, {}, executable.toStdString()));
    });
    const QString program = dir.filePath(QStringLiteral("installed/portolan"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    // The older program is the update host binary restamped one build below the release, so the
    // release counts as the newer build.
    const QByteArray older = WithBuild(ReadFile(QStringLiteral(PORTOLAN_UPDATE_HOST)), PORTOLAN_EXPECTED_BUILD - 1);
    ASSERT_TRUE(WriteFile(program, older));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The program gets the service URL, the public key as hex and quit-when-done; the test expects
    // exit code 5 and the success message.
    const TRun update = RunTool(program, {server.BaseURL(), publicHex, QStringLiteral("quit-when-done")});
    EXPECT_EQ(update.Exit, 5) << update.Out.toStdString();
    EXPECT_TRUE(update.Out.contains("Update successful!")) << update.Out.toStdString();
    EXPECT_TRUE(ReadFile(program) == executable);
    // After the update the old bytes sit under the backup name and the signed release sits at the
    // program's path.
    EXPECT_TRUE(ReadFile(GetBackupFileName(program)) == older);
}
