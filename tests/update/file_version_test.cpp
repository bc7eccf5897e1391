#include "platform/file_version.h"
#include "platform/signature.h"

#include "update/stamp_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace stamp_fixture;

namespace {

const char* const Programs[] = {
#include "programs.inc"
    nullptr};

TEST(FileVersion, EveryProgramOfTheBuildCarriesTheBuildNumber)
{
    int count = 0;
    for (const char* const* p = Programs; *p; ++p, ++count)
        EXPECT_EQ(GetFileBuild(QString::fromLocal8Bit(*p)), PORTOLAN_EXPECTED_BUILD) << *p;
    EXPECT_GT(count, 0);
}

TEST(FileVersion, RunningExecutableForEmptyName)
{
    EXPECT_EQ(GetFileBuild(QString()), PORTOLAN_EXPECTED_BUILD);
    EXPECT_EQ(GetFileBuild(QCoreApplication::applicationFilePath()), PORTOLAN_EXPECTED_BUILD);
}

TEST(FileVersion, ReadsTheFourthNumberAndKeepsItWhenSigned)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("next"));
    const QByteArray image = WithBuild(OwnExecutable(), 65);
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(WriteFile(file, image));
    EXPECT_EQ(GetFileBuild(file), 65);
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
    foreign.replace(NoteHeader(), QByteArray(NoteHeader()).replace("Portolan", "Xortolan"));
    QByteArray wildOffset = image; // section headers said to lie far beyond the end
    wildOffset.replace(0x28, 8, QByteArray("\xF0\xFF\xFF\xFF\xFF\xFF\x00\x00", 8));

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
    EXPECT_EQ(GetFileBuild(dir.path()), 0);
    if (QFileInfo::exists(QStringLiteral("/bin/sh"))) {
        EXPECT_EQ(GetFileBuild(QStringLiteral("/bin/sh")), 0);
    }
}

} // namespace
