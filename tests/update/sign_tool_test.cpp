// SPDX-License-Identifier: GPL-2.0-or-later
// The publisher's signing tool, a Linux program.
#include "platform/signature.h"

#include "update/stamp_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace stamp_fixture;

namespace {

// Twenty bytes that start with the ELF magic, repeated 500 times, make 10,000 bytes; they hold no
// build stamp.
const QByteArray Content = QByteArray("\x7F" "ELF pretend program ", 20).repeated(500);

struct TRun
{
    int ExitCode = -1;
    QString Out;
};

// A run that outlasts 30 seconds returns the default TRun, with ExitCode -1 and empty Out; a crash
// also gives -1. Only standard output is kept, trimmed.
TRun RunSignTool(const QStringList& AArguments)
{
    QProcess process;
    process.start(QStringLiteral(PORTOLAN_BIN_DIR "/portolan-sign"), AArguments);
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLatin1(process.readAllStandardOutput()).trimmed()};
}

TEST(SignTool, MakesKeysSignsAndVerifies)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("publisher.key"));
    const QString file = dir.filePath(QStringLiteral("portolan"));
    ASSERT_TRUE(WriteFile(file, Content));

    const TRun keygen = RunSignTool({QStringLiteral("keygen"), secret});
    ASSERT_EQ(keygen.ExitCode, 0);
    const auto publicKey = platform::ReadKeyHex(keygen.Out);
    ASSERT_TRUE(publicKey.has_value()) << qPrintable(keygen.Out);
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &status), 0);
    // The key file must be mode 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the secret key is for its owner alone";
    // The public command derives the same hex from the secret file that keygen printed.
    EXPECT_EQ(RunSignTool({QStringLiteral("public"), secret}).Out, keygen.Out);

    const QByteArray secretText = ReadFile(secret);
    // keygen onto an existing file must fail and leave the file's bytes as they were.
    EXPECT_NE(RunSignTool({QStringLiteral("keygen"), secret}).ExitCode, 0);
    EXPECT_EQ(ReadFile(secret), secretText) << "an existing key file must never be overwritten";

    ASSERT_EQ(RunSignTool({QStringLiteral("sign"), secret, file}).ExitCode, 0);
    EXPECT_TRUE(platform::VerifyFileSignature(file, *publicKey));
    // verify takes the public key as hex text, not a key file.
    EXPECT_EQ(RunSignTool({QStringLiteral("verify"), keygen.Out, file}).ExitCode, 0);

    const QByteArray signedOnce = ReadFile(file);
    // A second sign of a file that is already signed must fail and leave the file as it was.
    EXPECT_NE(RunSignTool({QStringLiteral("sign"), secret, file}).ExitCode, 0);
    EXPECT_EQ(ReadFile(file), signedOnce);

    const QString otherKey = platform::KeyHex(platform::MakeKeyPair().Public);
    EXPECT_NE(RunSignTool({QStringLiteral("verify"), otherKey, file}).ExitCode, 0);
    // Signing with a key file that does not exist must fail.
    EXPECT_NE(RunSignTool({QStringLiteral("sign"), dir.filePath(QStringLiteral("none.key")), file}).ExitCode, 0);
}

TEST(SignTool, PrintsTheBuildNumberToAnnounce)
{
    // The signing tool is itself stamped by the build, so it reports the expected build number;
    // the unstamped Content makes build fail with no output.
    const TRun stamped = RunSignTool({QStringLiteral("build"), QStringLiteral(PORTOLAN_BIN_DIR "/portolan-sign")});
    EXPECT_EQ(stamped.ExitCode, 0);
    EXPECT_EQ(stamped.Out, QString::number(PORTOLAN_EXPECTED_BUILD));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unstamped"));
    ASSERT_TRUE(WriteFile(file, Content));
    const TRun unstamped = RunSignTool({QStringLiteral("build"), file});
    EXPECT_NE(unstamped.ExitCode, 0);
    EXPECT_TRUE(unstamped.Out.isEmpty());
}

} // namespace
