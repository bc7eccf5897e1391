// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/signature.h"

#include "update/stamp_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace stamp_fixture;

namespace {

const QByteArray Content = QByteArray("\x7F" "ELF pretend program ", 20).repeated(500);

QByteArray Signed(const QByteArray& AData, const platform::TKeyPair& AKey, const QString& AScratch)
{
    WriteFile(AScratch, AData);
    platform::SignFile(AScratch, AKey.Seed);
    return ReadFile(AScratch);
}

TEST(Signature, VerifiesOnlyUntouchedFilesSignedByTheKey)
{
    QTemporaryDir dir;
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    const platform::TKeyPair key = platform::MakeKeyPair();
    const platform::TKeyPair other = platform::MakeKeyPair();
    const QByteArray good = Signed(Content, key, scratch);
    ASSERT_EQ(good.size(), Content.size() + platform::SignatureBlockSize);
    ASSERT_TRUE(good.startsWith(Content));

    auto changed = [&](qsizetype AAt) {
        QByteArray data = good;
        data[AAt] = char(data[AAt] ^ 0x01);
        return data;
    };
    const qsizetype block = good.size() - platform::SignatureBlockSize;
    const struct
    {
        const char* Name;
        QByteArray Data;
        bool Valid;
    } cases[] = {
        {"signed", good, true},
        {"empty content signed", Signed(QByteArray(), key, scratch), true},
        {"unsigned", Content, false},
        {"empty file", QByteArray(), false},
        {"signed by another key", Signed(Content, other, scratch), false},
        {"changed after signing", changed(100), false},
        {"first byte changed", changed(0), false},
        {"magic damaged", changed(block + 2), false},
        {"signature damaged", changed(good.size() - 1), false},
        {"truncated by one", good.left(good.size() - 1), false},
        {"magic without signature", good.left(block + 8), false},
        {"bytes appended", good + QByteArray("x"), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFile(scratch, c.Data)) << c.Name;
        EXPECT_EQ(platform::VerifyFileSignature(scratch, key.Public), c.Valid) << c.Name;
    }
    EXPECT_FALSE(platform::VerifyFileSignature(dir.filePath(QStringLiteral("missing")), key.Public));
}

TEST(Signature, KeyText)
{
    const platform::TKeyPair key = platform::MakeKeyPair();
    const QString hex = platform::KeyHex(key.Public);
    EXPECT_EQ(hex.size(), 64);
    EXPECT_EQ(platform::ReadKeyHex(hex), key.Public);
    EXPECT_EQ(platform::ReadKeyHex(hex.toUpper()), key.Public);
    EXPECT_EQ(platform::ReadKeyHex(QLatin1Char(' ') + hex + QLatin1Char('\n')), key.Public);
    EXPECT_EQ(platform::PublicKeyOf(key.Seed), key.Public);
    for (const QString& bad : {QString(), hex.left(63), hex + QLatin1Char('0'), hex.left(62) + QStringLiteral("zz"),
                               hex.left(31) + QLatin1Char(' ') + hex.mid(32)})
        EXPECT_FALSE(platform::ReadKeyHex(bad).has_value()) << qPrintable(bad);
}

// Without a key set at build time no update can verify.
TEST(Signature, PublisherKeyIsTheBuildSetting)
{
    const QString setting = QStringLiteral(PORTOLAN_TEST_PUBLISHER_KEY);
    EXPECT_EQ(platform::PublisherKey(), platform::ReadKeyHex(setting));
    EXPECT_EQ(platform::PublisherKey().has_value(), !setting.isEmpty());
}

struct TRun
{
    int ExitCode = -1;
    QString Out;
};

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
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the secret key is for its owner alone";
    EXPECT_EQ(RunSignTool({QStringLiteral("public"), secret}).Out, keygen.Out);

    const QByteArray secretText = ReadFile(secret);
    EXPECT_NE(RunSignTool({QStringLiteral("keygen"), secret}).ExitCode, 0);
    EXPECT_EQ(ReadFile(secret), secretText) << "an existing key file must never be overwritten";

    ASSERT_EQ(RunSignTool({QStringLiteral("sign"), secret, file}).ExitCode, 0);
    EXPECT_TRUE(platform::VerifyFileSignature(file, *publicKey));
    EXPECT_EQ(RunSignTool({QStringLiteral("verify"), keygen.Out, file}).ExitCode, 0);

    const QByteArray signedOnce = ReadFile(file);
    EXPECT_NE(RunSignTool({QStringLiteral("sign"), secret, file}).ExitCode, 0);
    EXPECT_EQ(ReadFile(file), signedOnce);

    const QString otherKey = platform::KeyHex(platform::MakeKeyPair().Public);
    EXPECT_NE(RunSignTool({QStringLiteral("verify"), otherKey, file}).ExitCode, 0);
    EXPECT_NE(RunSignTool({QStringLiteral("sign"), dir.filePath(QStringLiteral("none.key")), file}).ExitCode, 0);
}

TEST(SignTool, PrintsTheBuildNumberToAnnounce)
{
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
