/*
 * Reads the build number stamped into an ELF file as a note. GetFileBuild opens the file and makes
 * a TElfReader; ReadHeader must succeed before FindBuild, because it sets the word size, byte
 * order and section table place that FindBuild relies on. FindBuild walks the section headers and
 * hands each note section to ScanNotes, which steps note by note. Every field is read through
 * ReadAt, which refuses any range past the size taken at construction, and any failed read ends
 * the search with 0.
 */
#include "platform/file_version.h"

#include <QFile>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t SHT_NOTE_TYPE = 7;
constexpr std::uint32_t VersionNoteType = 1;
constexpr char VersionNoteName[] = "Portolan"; // with its terminating zero: 9 bytes

// Reads the ELF file through bounds-checked views: every offset in the file is
// untrusted, since the file may be a truncated or hostile download.
class TElfReader
{
public:
    explicit TElfReader(QFile& AFile) : FFile(AFile), FSize(static_cast<std::uint64_t>(AFile.size())) {}

    bool ReadHeader()
    {
        unsigned char ident[16];
        if (!ReadAt(0, ident, sizeof(ident)))
            return false;
        if (std::memcmp(ident, "\x7F" "ELF", 4) != 0)
            return false;
        // Byte 4 is the ELF class (1 is 32-bit, 2 is 64-bit) and byte 5 the data encoding (1
        // little-endian, 2 big-endian); anything else is not read further.
        if (ident[4] != 1 && ident[4] != 2)
            return false;
        if (ident[5] != 1 && ident[5] != 2)
            return false;
        F64 = ident[4] == 2;
        FBigEndian = ident[5] == 2;
        std::uint16_t entrySize = 0;
        if (F64) {
            // The section table's offset, entry size and count sit at different places in 64-bit
            // and 32-bit headers.
            if (!U64(0x28, FSectionOffset) || !U16(0x3A, entrySize) || !U16(0x3C, FSectionCount))
                return false;
        } else {
            std::uint32_t offset = 0;
            if (!U32(0x20, offset) || !U16(0x2E, entrySize) || !U16(0x30, FSectionCount))
                return false;
            FSectionOffset = offset;
        }
        FSectionEntrySize = entrySize;
        // A smaller entry would put the type, offset and size fields read below into the next
        // entry.
        if (FSectionEntrySize < (F64 ? 0x40u : 0x28u))
            return false;
        // A section table that does not lie whole in the file marks a cut file.
        const std::uint64_t tableSize = std::uint64_t(FSectionCount) * FSectionEntrySize;
        // Comparing against the size minus the offset keeps the sum from overflowing.
        return FSectionOffset <= FSize && tableSize <= FSize - FSectionOffset;
    }

    // The version from the first note named "Portolan" of type 1, or 0.
    int FindBuild()
    {
        for (std::uint32_t i = 0; i < FSectionCount; ++i) {
            const std::uint64_t header = FSectionOffset + std::uint64_t(i) * FSectionEntrySize;
            std::uint32_t type = 0;
            std::uint64_t offset = 0, size = 0;
            // An unreadable header field ends the whole search with 0 rather than skipping the
            // section.
            if (!U32(header + 4, type))
                return 0;
            if (type != SHT_NOTE_TYPE)
                continue;
            if (F64) {
                if (!U64(header + 0x18, offset) || !U64(header + 0x20, size))
                    return 0;
            } else {
                std::uint32_t o = 0, s = 0;
                if (!U32(header + 0x10, o) || !U32(header + 0x14, s))
                    return 0;
                offset = o;
                size = s;
            }
            // A section without the stamp gives 0, and the walk goes on to the next one.
            if (const int build = ScanNotes(offset, size))
                return build;
        }
        return 0;
    }

private:
    int ScanNotes(std::uint64_t AOffset, std::uint64_t ASize)
    {
        if (AOffset > FSize || ASize > FSize - AOffset)
            return 0;
        const std::uint64_t end = AOffset + ASize;
        std::uint64_t p = AOffset;
        // Only a whole 12-byte note header is read; fewer trailing bytes are ignored.
        while (end - p >= 12) {
            std::uint32_t nameSize = 0, descSize = 0, type = 0;
            if (!U32(p, nameSize) || !U32(p + 4, descSize) || !U32(p + 8, type))
                return 0;
            const std::uint64_t name = p + 12;
            // Name and descriptor are each padded to 4 bytes: a 9-byte name takes 12, so the
            // descriptor starts at p + 24 and, being 8 bytes, the next note at p + 32.
            const std::uint64_t desc = name + Align4(nameSize);
            const std::uint64_t next = desc + Align4(descSize);
            if (next > end)
                return 0;
            // The descriptor's bytes 6 and 7 hold the build, read in the file's byte order.
            if (nameSize == sizeof(VersionNoteName) && type == VersionNoteType && descSize == 8) {
                char text[sizeof(VersionNoteName)];
                std::uint16_t build = 0;
                if (ReadAt(name, text, sizeof(text)) && std::memcmp(text, VersionNoteName, sizeof(text)) == 0
                    && U16(desc + 6, build))
                    return build;
            }
            p = next;
        }
        return 0;
    }

    static std::uint64_t Align4(std::uint64_t AValue) { return (AValue + 3) & ~std::uint64_t(3); }

    bool ReadAt(std::uint64_t AOffset, void* ABuffer, std::uint64_t ASize)
    {
        if (AOffset > FSize || ASize > FSize - AOffset)
            return false;
        if (!FFile.seek(static_cast<qint64>(AOffset)))
            return false;
        // A short read fails like a refused range, so a value is never built from missing bytes.
        return FFile.read(static_cast<char*>(ABuffer), static_cast<qint64>(ASize)) == static_cast<qint64>(ASize);
    }

    template <typename T>
    bool Read(std::uint64_t AOffset, T& AValue)
    {
        unsigned char bytes[sizeof(T)];
        if (!ReadAt(AOffset, bytes, sizeof(T)))
            return false;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // Bytes are taken most significant first: big-endian in file order, little-endian from
            // the last, so the little-endian bytes 34 12 give 0x1234.
            const std::size_t index = FBigEndian ? i : sizeof(T) - 1 - i;
            value = (value << 8) | bytes[index];
        }
        AValue = static_cast<T>(value);
        return true;
    }

    bool U16(std::uint64_t AOffset, std::uint16_t& AValue) { return Read(AOffset, AValue); }
    bool U32(std::uint64_t AOffset, std::uint32_t& AValue) { return Read(AOffset, AValue); }
    bool U64(std::uint64_t AOffset, std::uint64_t& AValue) { return Read(AOffset, AValue); }

    QFile& FFile;
    std::uint64_t FSize;
    bool F64 = false;
    bool FBigEndian = false;
    std::uint64_t FSectionOffset = 0;
    std::uint32_t FSectionEntrySize = 0;
    std::uint16_t FSectionCount = 0;
};

} // namespace

int GetFileBuild(const QString& AFileName)
{
    // An empty name means the running program, read through the Linux link to its own executable.
    QFile file(AFileName.isEmpty() ? QStringLiteral("/proc/self/exe") : AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    TElfReader reader(file);
    if (!reader.ReadHeader())
        return 0;
    return reader.FindBuild();
}
