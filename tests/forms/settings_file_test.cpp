// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/settings_file.h"

#include "forms/gui_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Four little-endian bytes, so Int32(9) gives 09 00 00 00.
QByteArray Int32(qint32 AValue)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(AValue, bytes.data());
    return bytes;
}

// UTF-16 little-endian, one QChar code unit at a time with the low byte first. A character outside
// the BMP is already two units in a QString, so it comes out as four bytes.
QByteArray Utf16(const QString& AText)
{
    QByteArray bytes;
    for (const QChar c : AText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

void WriteBytes(const QString& AFileName, const QByteArray& ABytes)
{
    QFile file(AFileName);
    // ASSERT in a void helper only returns from the helper. The file is closed when QFile is
    // destroyed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(ABytes), ABytes.size());
}

QByteArray ReadBytes(const QString& AFileName)
{
    QFile file(AFileName);
    // A file that cannot be opened reads as empty, so it never matches any expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Put into read targets beforehand, so a failed read can be seen to leave them as they were.
const QString Untouched = QStringLiteral("/untouched");

} // namespace

// SettingsFileName() creates the Portolan folder as a side effect. The test checks that the folder
// is absent before the call and a directory after it.
TEST(SettingsFile, LivesInThePortolanFolderOfTheDataHomeWhichItCreates)
{
    TTempXdg xdg;
    ASSERT_FALSE(QFileInfo::exists(xdg.DataHome() + QStringLiteral("/Portolan")));
    EXPECT_EQ(SettingsFileName(), xdg.SettingsFile());
    EXPECT_TRUE(QFileInfo(xdg.DataHome() + QStringLiteral("/Portolan")).isDir());
}

TEST(SettingsFile, WritesVersionLengthAndUtf16LittleEndianPath)
{
    TTempXdg xdg;
    const QString path = QStringLiteral("/opt/q3/quake3.x86_64");
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), path));
    // The path has 21 characters, so the file is 4 + 4 + 42 = 50 bytes. The length counts UTF-16
    // units, not bytes.
    EXPECT_EQ(ReadBytes(xdg.SettingsFile()), Int32(1) + Int32(qint32(path.size())) + Utf16(path));

    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), QString()));
    EXPECT_EQ(ReadBytes(xdg.SettingsFile()), Int32(1) + Int32(0)) << "an empty path is an 8-byte file";
}

TEST(SettingsFile, PathsRoundTrip)
{
    TTempXdg xdg;
    const QString paths[] = {
        QString(),
        QStringLiteral("/games/quake 3/quake3"),
        QString::fromUtf8("/home/jürgen/Spiele/ク エ イ ク/quake3"),
        QString::fromUtf8("/tmp/\xF0\x9F\x8E\xAE/q3"), // a character outside the BMP: a surrogate pair
    };
    for (const QString& path : paths) {
        ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), path));
        QString read = Untouched;
        EXPECT_TRUE(ReadSettingsFile(SettingsFileName(), read));
        EXPECT_EQ(read, path);
        // path.size() counts UTF-16 units, so the surrogate pair adds 4 bytes, and the empty path
        // gives exactly 8.
        EXPECT_EQ(QFileInfo(xdg.SettingsFile()).size(), 8 + 2 * path.size());
    }
}

TEST(SettingsFile, AShorterPathReplacesTheWholeOldFile)
{
    TTempXdg xdg;
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), QStringLiteral("/a/very/long/path/to/the/game")));
    ASSERT_TRUE(WriteSettingsFile(SettingsFileName(), QStringLiteral("/q3")));
    // Writing truncates the file, so no bytes of the longer old path remain after "/q3".
    EXPECT_EQ(ReadBytes(xdg.SettingsFile()), Int32(1) + Int32(3) + Utf16(QStringLiteral("/q3")));
}

struct TReadCase
{
    const char* Name;
    QByteArray Bytes;
    // Whether ReadSettingsFile is expected to return true.
    bool Read;
    const char* Path; // expected QuakePath afterwards
};

TEST(SettingsFile, ReadsOrRefusesFiles)
{
    // p has 9 characters, so text is 18 bytes. The length fields of 9 below count characters, not
    // bytes.
    const QString p = QStringLiteral("/q/quake3");
    const QByteArray text = Utf16(p);
    // Versions up to 1 are read and 2 is refused. Any short version, length or path, and any
    // negative or oversized length, makes the read fail. Left(11) and left(17) stop partway
    // through the path, at 5 and 8 units plus an odd byte.
    const TReadCase cases[] = {
        {"version 1", Int32(1) + Int32(9) + text, true, "/q/quake3"},
        {"version 0 reads as version 1", Int32(0) + Int32(9) + text, true, "/q/quake3"},
        {"a negative version reads too", Int32(-7) + Int32(9) + text, true, "/q/quake3"},
        {"version 2 is newer and not read", Int32(2) + Int32(9) + text, false, "/untouched"},
        {"extra bytes after the path are ignored", Int32(1) + Int32(9) + text + "trailing", true, "/q/quake3"},
        {"n = 0 is an empty path", Int32(1) + Int32(0), true, ""},
        {"empty file", QByteArray(), false, "/untouched"},
        {"cut in the version", QByteArray("\x01\x00", 2), false, "/untouched"},
        {"cut in the length", Int32(1) + QByteArray("\x09", 1), false, "/untouched"},
        {"cut in the path", Int32(1) + Int32(9) + text.left(11), false, "/untouched"},
        {"odd byte short of the path", Int32(1) + Int32(9) + text.left(17), false, "/untouched"},
        {"negative length", Int32(1) + Int32(-1) + text, false, "/untouched"},
        {"length far beyond the file", Int32(1) + Int32(0x7FFFFFFF) + text, false, "/untouched"},
    };
    TTempXdg xdg;
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case rewrites the same file. WriteOnly truncates it, so nothing from an earlier
        // case is left over.
        WriteBytes(xdg.Root() + QStringLiteral("/case.dat"), c.Bytes);
        QString path = Untouched;
        EXPECT_EQ(ReadSettingsFile(xdg.Root() + QStringLiteral("/case.dat"), path), c.Read);
        // When the result is false the target must still hold "/untouched". A failed read never
        // writes a partial path into it.
        EXPECT_EQ(path, QString::fromUtf8(c.Path));
    }
}

TEST(SettingsFile, MissingOrUnwritableFilesFailQuietly)
{
    TTempXdg xdg;
    QString path = Untouched;
    EXPECT_FALSE(ReadSettingsFile(xdg.Root() + QStringLiteral("/none.dat"), path));
    EXPECT_EQ(path, Untouched);

    // A folder where the file should be, and a regular file where a folder should be.
    ASSERT_TRUE(QDir().mkpath(xdg.Root() + QStringLiteral("/folder.dat")));
    EXPECT_FALSE(ReadSettingsFile(xdg.Root() + QStringLiteral("/folder.dat"), path));
    EXPECT_FALSE(WriteSettingsFile(xdg.Root() + QStringLiteral("/folder.dat"), QStringLiteral("/q3")));
    WriteBytes(xdg.Root() + QStringLiteral("/plain"), "x");
    // "plain" is a regular file, so a path below it cannot be created and the write fails.
    EXPECT_FALSE(WriteSettingsFile(xdg.Root() + QStringLiteral("/plain/settings.dat"), QStringLiteral("/q3")));
    EXPECT_EQ(path, Untouched);
}
