// SPDX-License-Identifier: GPL-2.0-or-later
#include "helper/helper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns true only when the file opened and every byte of AData was written.
bool WriteFile(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    return f.open(QIODevice::WriteOnly) && f.write(AData) == AData.size();
}

} // namespace

// Besides a plain path, the test checks that a trailing slash is accepted, that chk.tmp is gone
// after the probe, and that a directory that does not exist reports false.
TEST(IsDirectoryWritable, ProbesWithoutLeavingTheProbeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(IsDirectoryWritable(dir.path()));
    EXPECT_TRUE(IsDirectoryWritable(dir.path() + QStringLiteral("/")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chk.tmp"))));
    EXPECT_FALSE(IsDirectoryWritable(dir.filePath(QStringLiteral("missing"))));
}

// A chk.tmp that is already there makes the probe report false. Its contents must come through
// unchanged, so the probe neither overwrites nor deletes a file it did not create.
TEST(IsDirectoryWritable, AnExistingProbeFileMeansNotWritableAndIsKept)
{
    QTemporaryDir dir;
    const QString probe = dir.filePath(QStringLiteral("chk.tmp"));
    ASSERT_TRUE(WriteFile(probe, "keep"));
    EXPECT_FALSE(IsDirectoryWritable(dir.path()));
    QFile f(probe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

TEST(CompareNatural, OrdersDigitRunsByValueAndIgnoresCase)
{
    struct Case
    {
        const char* A;
        const char* B;
        int Sign;
    };
    // "map2b" against "map10a": the runs 2 and 10 decide before the letters that follow them.
    // "v1.9" against "v1.10": after the equal "v1." the run 9 is compared with 10. "a1b" against
    // "a1": with an equal prefix, the longer string sorts after.
    const Case cases[] = {
        {"a9", "a10", -1},     {"a10", "a9", 1},     {"Server", "server", 0},
        {"map2b", "map10a", -1}, {"abc", "abd", -1}, {"", "", 0},
        {"", "a", -1},         {"x100", "x99", 1},    {"a1b", "a1", 1},
        {"Zeta", "alpha", 1},  {"v1.9", "v1.10", -1},
    };
    for (const Case& c : cases) {
        const int r = CompareNatural(QString::fromLatin1(c.A), QString::fromLatin1(c.B));
        // Only the sign is checked. (r > 0) - (r < 0) turns any positive result into 1 and any
        // negative one into -1.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
    }
}

TEST(AsciiLower, LowersOnlyTheLettersAToZ)
{
    // '@' and '[' sit just outside 'A' to 'Z' and stay as they are. The accented capital and small
    // e (U+00C9, U+00E9) are also left unchanged.
    EXPECT_EQ(AsciiLower(QStringLiteral("@AZ[ Q3dm17_\u00c9\u00e9")), QStringLiteral("@az[ q3dm17_\u00c9\u00e9"));
    EXPECT_EQ(AsciiLower(QString()), QString());
}

TEST(FormatByteSize, PicksTheUnitByMagnitude)
{
    struct Case
    {
        std::int64_t Size;
        const char* Text;
    };
    // The unit switches at 1024. Below 10 of a unit there are two decimals, and at 10 or more
    // there is one, e.g. 10752 bytes is "10.5 KB".
    const Case cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},       {1024, "1.00 KB"},
        {1536, "1.50 KB"},       {10 * 1024 + 512, "10.5 KB"}, {1048576, "1.00 MB"},
        {3 * 1073741824LL, "3.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.Size), QString::fromLatin1(c.Text)) << c.Size;
    // Even the largest int64 value must give a text of at most 20 characters.
    EXPECT_LE(FormatByteSize(INT64_MAX).size(), 20);
}

TEST(GetTickCountPrecise, NeverDecreases)
{
    double last = GetTickCountPrecise();
    for (int i = 0; i < 10000; ++i) {
        const double now = GetTickCountPrecise();
        ASSERT_GE(now, last);
        last = now;
    }
}
