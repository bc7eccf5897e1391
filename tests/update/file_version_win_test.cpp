// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/file_version.h"
#include "platform/signature.h"

#include "update/pe_stamp_fixture.h"
#include "update/stamp_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

using stamp_fixture::OwnExecutable;
using stamp_fixture::WriteFile;

namespace {

TEST(FileVersion, TheProgramsCarryTheBuildNumberInTheirVersionResource)
{
    // The programs are expected in a bin folder beside the test's own folder.
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    for (const char* program : {"portolan.exe", "portolan-query.exe"})
        EXPECT_EQ(GetFileBuild(bin + QLatin1String(program)), PORTOLAN_EXPECTED_BUILD) << program;
    EXPECT_EQ(GetFileBuild(QString()), PORTOLAN_EXPECTED_BUILD) << "the running program";
    EXPECT_EQ(GetFileBuild(QCoreApplication::applicationFilePath()), PORTOLAN_EXPECTED_BUILD);
    // Reading the running image from memory must give the same build as reading the files.
    EXPECT_EQ(GetImageBuild(OwnExecutable()), PORTOLAN_EXPECTED_BUILD);
}

TEST(FileVersion, ReadsTheFourthNumberAndKeepsItWhenSigned)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("next.exe"));
    const QByteArray image = pe_stamp_fixture::WithBuild(OwnExecutable(), 65);
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(WriteFile(file, image));
    EXPECT_EQ(GetFileBuild(file), 65);
    EXPECT_EQ(GetImageBuild(image), 65);
    ASSERT_TRUE(platform::SignFile(file, platform::MakeKeyPair().Seed));
    EXPECT_EQ(GetFileBuild(file), 65);
    // The signed file, read back into memory, must still give 65.
    EXPECT_EQ(GetImageBuild(stamp_fixture::ReadFile(file)), 65);
}

// Images that carry no readable stamp give 0, from the file and from memory alike.
TEST(FileVersion, ZeroWithoutStamp)
{
    const QByteArray image = OwnExecutable();
    ASSERT_GT(image.size(), 4096);
    // The 32-bit value at 0x3C of the DOS header gives the offset of the PE header.
    const std::uint32_t peAt = [&] {
        std::uint32_t at = 0;
        std::memcpy(&at, image.constData() + 0x3C, 4);
        return at;
    }();
    // Ensures the patches at peAt and peAt + 24 fall inside the image.
    ASSERT_LT(peAt + 24u, std::uint32_t(image.size()));
    // Found after the "VS_VERSION_INFO" key, so copies of the signature elsewhere in code or
    // constants are skipped.
    const qsizetype fixedInfo = pe_stamp_fixture::FixedInfoAt(image);
    ASSERT_GT(fixedInfo, 0);

    // Returns a copy of the image with ABytes written over it at AAt.
    const auto patched = [&](qsizetype AAt, QByteArrayView ABytes) {
        QByteArray copy = image;
        copy.replace(AAt, ABytes.size(), ABytes.toByteArray());
        return copy;
    };
    // Each case is checked both from memory and through a file.
    const struct
    {
        const char* Name;
        QByteArray Image;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("MZ but nothing else")},
        {"only the DOS header", image.left(64)},
        {"cut before the version resource", image.left(fixedInfo)},
        {"cut inside the version resource", image.left(fixedInfo + 8)},
        {"PE header said to lie beyond the end", patched(0x3C, "\xF0\xFF\xFF\x7F")},
        {"no PE signature", patched(peAt, QByteArray("XX\0\0", 4))},
        {"unknown optional header", patched(peAt + 24, "\x07\x01")},
        {"foreign fixed information", patched(fixedInfo, QByteArray(4, '\0'))},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(GetImageBuild(c.Image), 0) << c.Name;
        // The same file is overwritten for every case.
        const QString file = dir.filePath(QStringLiteral("image.exe"));
        ASSERT_TRUE(WriteFile(file, c.Image));
        EXPECT_EQ(GetFileBuild(file), 0) << c.Name;
    }
    EXPECT_EQ(GetFileBuild(dir.filePath(QStringLiteral("missing.exe"))), 0);
    EXPECT_EQ(GetFileBuild(dir.path()), 0) << "a folder";
}

// Every prefix of a real image, read from memory, ends without a fault; no
// version is read from a cut that ends before it.
TEST(FileVersion, EveryCutOfTheImageIsSafe)
{
    const QByteArray image = OwnExecutable();
    const qsizetype fixedInfo = pe_stamp_fixture::FixedInfoAt(image);
    ASSERT_GT(fixedInfo, 0);
    // Prefixes of 0, 997, 1994 bytes and so on, up to the largest multiple of 997 below the image
    // size.
    for (qsizetype size = 0; size < image.size(); size += 997) {
        // The view covers the prefix without copying it.
        const int build = GetImageBuild(QByteArrayView(image.constData(), size));
        // VS_FIXEDFILEINFO is 52 bytes, so a cut before fixedInfo + 52 lacks part of it and must
        // give 0. Longer cuts may give 0 or the real build, but nothing else.
        if (size < fixedInfo + 52)
            EXPECT_EQ(build, 0) << size;
        else
            EXPECT_TRUE(build == 0 || build == PORTOLAN_EXPECTED_BUILD) << size << ": " << build;
    }
}

} // namespace
