// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/file_version.h"
#include "platform/signature.h"

#include "update/stamp_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

#include <sys/stat.h>

using namespace stamp_fixture;

namespace {

// The build's program paths from programs.inc, ended by nullptr so the loop below knows where to
// stop.
const char* const Programs[] = {
#include "programs.inc"
    nullptr};

TEST(FileVersion, EveryProgramOfTheBuildCarriesTheBuildNumber)
{
    int count = 0;
    for (const char* const* p = Programs; *p; ++p, ++count)
        EXPECT_EQ(GetFileBuild(QString::fromLocal8Bit(*p)), PORTOLAN_EXPECTED_BUILD) << *p;
    // Keeps an empty list from passing the loop without checking anything.
    EXPECT_GT(count, 0);
}

TEST(FileVersion, RunningExecutableForEmptyName)
{
    // An empty name means the running executable, so both calls must agree.
    EXPECT_EQ(GetFileBuild(QString()), PORTOLAN_EXPECTED_BUILD);
    EXPECT_EQ(GetFileBuild(QCoreApplication::applicationFilePath()), PORTOLAN_EXPECTED_BUILD);
}

TEST(FileVersion, ReadsTheFourthNumberAndKeepsItWhenSigned)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("next"));
    // A copy of this test's own executable restamped with build 65. It is read back from disk and
    // from memory, then signed with a fresh key to show that signing leaves the number intact.
    const QByteArray image = WithBuild(OwnExecutable(), 65);
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(WriteFile(file, image));
    EXPECT_EQ(GetFileBuild(file), 65);
    EXPECT_EQ(GetImageBuild(image), 65);
    ASSERT_TRUE(platform::SignFile(file, platform::MakeKeyPair().Seed));
    EXPECT_EQ(GetFileBuild(file), 65);
}

// Files that carry no readable stamp give 0.
TEST(FileVersion, ZeroWithoutStamp)
{
    QTemporaryDir dir;
    const QByteArray image = OwnExecutable();
    ASSERT_GT(image.size(), 4096);

    QByteArray foreign = image;
    // Renaming the note's owner makes the stamp foreign.
    foreign.replace(NoteHeader(), QByteArray(NoteHeader()).replace("Portolan", "Xortolan"));
    QByteArray wildOffset = image; // section headers said to lie far beyond the end
    // 0x28 is where a 64-bit ELF header holds the offset of the section header table.
    wildOffset.replace(0x28, 8, QByteArray("\xF0\xFF\xFF\xFF\xFF\xFF\x00\x00", 8));

    // Every prefix, down to one byte short of the whole image, must read as 0, as must plain text
    // and a bare magic.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("build 1.1.1.64\n")},
        {"elf magic only", QByteArray("\x7F" "ELF", 4)},
        {"header cut", image.left(40)},
        {"first page", image.left(4096)},
        {"half", image.left(image.size() / 2)},
        {"last byte missing", image.left(image.size() - 1)},
        {"foreign note", foreign},
        {"wild section offset", wildOffset},
    };
    for (const auto& [name, data] : cases) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(WriteFile(file, data)) << name;
        EXPECT_EQ(GetFileBuild(file), 0) << name;
    }
    EXPECT_EQ(GetFileBuild(dir.filePath(QStringLiteral("missing"))), 0);
    // A directory gives 0.
    EXPECT_EQ(GetFileBuild(dir.path()), 0);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(GetFileBuild(pipe), 0) << "a named pipe is refused, not waited on";
    if (QFileInfo::exists(QStringLiteral("/bin/sh"))) {
        // The system shell is an ELF file without this program's note, so it also gives 0.
        EXPECT_EQ(GetFileBuild(QStringLiteral("/bin/sh")), 0);
    }
}

// 65,535 note sections that all cover one megabyte of zeros, which reads as a
// chain of empty notes: the whole file must be judged in one bounded pass.
TEST(FileVersion, ManyOverlappingNoteSectionsAreJudgedPromptly)
{
    // The image is 64 + 1 MiB + 65,535 × 64 bytes, exactly 5 MiB.
    constexpr std::uint64_t HeaderSize = 64, Zeros = 1 << 20, EntrySize = 64, Sections = 65535;
    const std::uint64_t tableOffset = HeaderSize + Zeros;
    QByteArray image(qsizetype(tableOffset + Sections * EntrySize), '\0');
    // Writes AValue little-endian over ASize bytes starting at AAt.
    auto put = [&](std::uint64_t AAt, std::uint64_t AValue, int ASize) {
        for (int i = 0; i < ASize; ++i)
            image[qsizetype(AAt + i)] = char((AValue >> (8 * i)) & 0xFF);
    };
    image.replace(0, 6, QByteArray("\x7F" "ELF\x02\x01", 6)); // 64-bit, little-endian
    // Section table offset, entry size and entry count in the 64-bit ELF header.
    put(0x28, tableOffset, 8);
    put(0x3A, EntrySize, 2);
    put(0x3C, Sections, 2);
    // Walked section by section, each 1 MiB of zeros is about 87,381 empty twelve-byte note
    // headers, some 5.7 billion steps over all 65,535 sections.
    for (std::uint64_t i = 0; i < Sections; ++i) {
        const std::uint64_t entry = tableOffset + i * EntrySize;
        // sh_type is at offset 4, sh_offset at 0x18 and sh_size at 0x20 of a 64-bit section
        // header; every entry points at the same zeros right after the file header.
        put(entry + 4, 7, 4); // a note section
        put(entry + 0x18, HeaderSize, 8);
        put(entry + 0x20, Zeros, 8);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many-notes"));
    ASSERT_TRUE(WriteFile(file, image));
    EXPECT_EQ(GetFileBuild(file), 0);
    EXPECT_EQ(GetImageBuild(image), 0);
}

} // namespace
