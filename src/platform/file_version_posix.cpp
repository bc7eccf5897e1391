// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/file_version.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr std::uint32_t SHT_NOTE_TYPE = 7;
constexpr std::uint32_t VersionNoteType = 1;
constexpr char VersionNoteName[] = "Portolan"; // with its terminating zero: 9 bytes
constexpr std::size_t NoteHeaderSize = 12;
// Real section headers are 40 or 64 bytes; a larger entry only serves to make
// the table huge.
constexpr std::uint32_t MaxSectionEntrySize = 256;

// Reads byte ranges of the file being judged: exactly ASize bytes at AOffset.
using TReadRange = std::function<bool(std::uint64_t AOffset, void* ABuffer, std::size_t ASize)>;

// Finds the stamp in the note sections of an ELF image. Every offset and size
// in the file is untrusted (a truncated or hostile download): the section
// table is read once, and the note sections together may not cover more bytes
// than the file has, so overlapping or repeated sections cannot make the work
// grow beyond the file's size.
class TElfReader
{
public:
    TElfReader(std::uint64_t AFileSize, TReadRange ARead) : FSize(AFileSize), FRead(std::move(ARead)) {}

    int FindBuild()
    {
        std::vector<unsigned char> table;
        if (!ReadTable(table))
            return 0;
        std::uint64_t budget = FSize;
        std::vector<unsigned char> notes;
        for (std::uint32_t i = 0; i < FSectionCount; ++i) {
            const unsigned char* header = table.data() + std::size_t(i) * FSectionEntrySize;
            if (Field<std::uint32_t>(header + 4) != SHT_NOTE_TYPE)
                continue;
            const std::uint64_t offset = F64 ? Field<std::uint64_t>(header + 0x18) : Field<std::uint32_t>(header + 0x10);
            const std::uint64_t size = F64 ? Field<std::uint64_t>(header + 0x20) : Field<std::uint32_t>(header + 0x14);
            if (offset > FSize || size > FSize - offset || size > budget)
                return 0;
            budget -= size;
            notes.resize(static_cast<std::size_t>(size));
            if (size > 0 && !FRead(offset, notes.data(), notes.size()))
                return 0;
            if (const int build = ScanNotes(notes))
                return build;
        }
        return 0;
    }

private:
    bool ReadTable(std::vector<unsigned char>& ATable)
    {
        unsigned char header[0x40] = {};
        if (FSize < 0x34 || !FRead(0, header, std::min<std::uint64_t>(sizeof(header), FSize)))
            return false;
        if (std::memcmp(header, "\x7F" "ELF", 4) != 0)
            return false;
        if ((header[4] != 1 && header[4] != 2) || (header[5] != 1 && header[5] != 2))
            return false;
        F64 = header[4] == 2;
        FBigEndian = header[5] == 2;
        if (F64 && FSize < sizeof(header))
            return false;
        std::uint64_t tableOffset;
        if (F64) {
            tableOffset = Field<std::uint64_t>(header + 0x28);
            FSectionEntrySize = Field<std::uint16_t>(header + 0x3A);
            FSectionCount = Field<std::uint16_t>(header + 0x3C);
        } else {
            tableOffset = Field<std::uint32_t>(header + 0x20);
            FSectionEntrySize = Field<std::uint16_t>(header + 0x2E);
            FSectionCount = Field<std::uint16_t>(header + 0x30);
        }
        if (FSectionEntrySize < (F64 ? 0x40u : 0x28u) || FSectionEntrySize > MaxSectionEntrySize)
            return false;
        // A section table that does not lie whole in the file marks a cut file.
        const std::uint64_t tableSize = std::uint64_t(FSectionCount) * FSectionEntrySize;
        if (tableOffset > FSize || tableSize > FSize - tableOffset)
            return false;
        ATable.resize(static_cast<std::size_t>(tableSize));
        return tableSize == 0 || FRead(tableOffset, ATable.data(), ATable.size());
    }

    // The version from the first note named "Portolan" of type 1 in one
    // section, or 0. Each note is looked at once.
    int ScanNotes(const std::vector<unsigned char>& ANotes) const
    {
        const std::size_t end = ANotes.size();
        std::size_t p = 0;
        while (end - p >= NoteHeaderSize) {
            const unsigned char* at = ANotes.data() + p;
            const std::uint64_t nameSize = Field<std::uint32_t>(at);
            const std::uint64_t descSize = Field<std::uint32_t>(at + 4);
            const std::uint32_t type = Field<std::uint32_t>(at + 8);
            const std::uint64_t name = p + NoteHeaderSize;
            const std::uint64_t desc = name + Align4(nameSize);
            const std::uint64_t next = desc + Align4(descSize);
            if (next > end)
                return 0;
            if (nameSize == sizeof(VersionNoteName) && type == VersionNoteType && descSize == 8
                && std::memcmp(ANotes.data() + name, VersionNoteName, sizeof(VersionNoteName)) == 0)
                return Field<std::uint16_t>(ANotes.data() + desc + 6);
            p = static_cast<std::size_t>(next);
        }
        return 0;
    }

    static std::uint64_t Align4(std::uint64_t AValue) { return (AValue + 3) & ~std::uint64_t(3); }

    template <typename T>
    T Field(const unsigned char* AAt) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const std::size_t index = FBigEndian ? i : sizeof(T) - 1 - i;
            value = (value << 8) | AAt[index];
        }
        return static_cast<T>(value);
    }

    std::uint64_t FSize;
    TReadRange FRead;
    bool F64 = false;
    bool FBigEndian = false;
    std::uint32_t FSectionEntrySize = 0;
    std::uint16_t FSectionCount = 0;
};

} // namespace

int GetFileBuild(const QString& AFileName)
{
    const platform::TRegularFile file(AFileName.isEmpty() ? QStringLiteral("/proc/self/exe") : AFileName,
                                      platform::TRegularFile::TLinks::Follow);
    if (!file.IsOpen())
        return 0;
    TElfReader reader(file.Size(), [&file](std::uint64_t AOffset, void* ABuffer, std::size_t ASize) {
        return file.ReadAt(AOffset, ABuffer, ASize);
    });
    return reader.FindBuild();
}

int GetImageBuild(QByteArrayView AImage)
{
    const auto size = static_cast<std::uint64_t>(AImage.size());
    TElfReader reader(size, [AImage, size](std::uint64_t AOffset, void* ABuffer, std::size_t ASize) {
        if (AOffset > size || ASize > size - AOffset)
            return false;
        std::memcpy(ABuffer, AImage.data() + AOffset, ASize);
        return true;
    });
    return reader.FindBuild();
}
