// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/signature.h"

#include "update/stamp_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace stamp_fixture;

namespace {

const QByteArray Content = QByteArray("\x7F" "ELF pretend program ", 20).repeated(500);

// The return values of WriteFile and SignFile are ignored; a failure shows up as a wrong
// expectation in the cases.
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
    // Signing adds exactly SignatureBlockSize bytes after the content and leaves the content as
    // the prefix.
    ASSERT_EQ(good.size(), Content.size() + platform::SignatureBlockSize);
    ASSERT_TRUE(good.startsWith(Content));

    auto changed = [&](qsizetype AAt) {
        QByteArray data = good;
        data[AAt] = char(data[AAt] ^ 0x01);
        return data;
    };
    // block is the offset where the signature block starts.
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
    // A missing file must fail verification.
    EXPECT_FALSE(platform::VerifyFileSignature(dir.filePath(QStringLiteral("missing")), key.Public));
}

TEST(Signature, KeyText)
{
    const platform::TKeyPair key = platform::MakeKeyPair();
    const QString hex = platform::KeyHex(key.Public);
    // A key is 64 hex digits.
    EXPECT_EQ(hex.size(), 64);
    EXPECT_EQ(platform::ReadKeyHex(hex), key.Public);
    EXPECT_EQ(platform::ReadKeyHex(hex.toUpper()), key.Public);
    // Blanks and a newline around the key are accepted, and so is upper case.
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
    // An empty build setting must give no key at all, so nothing can verify.
    EXPECT_EQ(platform::PublisherKey(), platform::ReadKeyHex(setting));
    EXPECT_EQ(platform::PublisherKey().has_value(), !setting.isEmpty());
}

} // namespace
