// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pe_version.h"

#include <cstdint>

namespace {

constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t ResourceTypeVersion = 16; // RT_VERSION
constexpr std::uint64_t FixedInfoSize = 52;      // VS_FIXEDFILEINFO

// Keeps the low 16 bits of the less significant file-version field: 0x0003000A gives 10.
int BuildOf(std::uint32_t AFileVersionLS)
{
    return static_cast<int>(AFileVersionLS & 0xFFFF);
}

// Finds the fixed file information in the version resource of a PE image that
// came from outside: every offset is checked against the image, and each
// directory is walked once, so a hostile image costs time linear in its size.
class TPeReader
{
public:
    explicit TPeReader(QByteArrayView AImage) : FImage(AImage) {}

    // Walks from the DOS header to the PE header, the optional header, the resource directory
    // entry, the resource tree and finally the version block; any failed step returns 0.
    int FindBuild()
    {
        if (U16(0) != 0x5A4D) // "MZ"
            return 0;
        // The PE header offset; a field outside the image reads as 0, and offset 0 holds "MZ", so
        // the next check rejects it.
        const std::uint64_t pe = U32(0x3C);
        if (U32(pe) != 0x00004550) // "PE\0\0"
            return 0;
        const std::uint64_t sections = U16(pe + 6);
        const std::uint64_t optionalSize = U16(pe + 20);
        // The optional header follows the 4-byte signature and the 20-byte file header.
        const std::uint64_t optional = pe + 24;
        std::uint64_t directories;
        std::uint64_t directoryCount;
        // PE32+ puts the directory count and table 16 bytes further on than PE32, because several
        // of its fields are 64 bits wide.
        switch (U16(optional)) {
        case 0x10B: directoryCount = U32(optional + 92); directories = optional + 96; break;
        case 0x20B: directoryCount = U32(optional + 108); directories = optional + 112; break;
        default: return 0;
        }
        // Directory 2 is the resource directory, so at least three entries are needed, all within
        // the declared optional header size.
        if (directoryCount < 3 || directories + 3 * 8 > optional + optionalSize)
            return 0;
        const std::uint64_t resourceRva = U32(directories + 2 * 8);
        FSectionTable = optional + optionalSize;
        FSectionCount = sections;
        const std::uint64_t root = RvaToOffset(resourceRva);
        if (root == NotFound)
            return 0;
        // Type RT_VERSION, then its first name and first language.
        std::uint64_t entry = FindEntry(root, root, ResourceTypeVersion);
        if (entry == NotFound || !(entry & SubdirectoryBit))
            return 0;
        // The name level must lead to a subdirectory; the language level must end in a leaf, which
        // is the data entry.
        for (int level = 0; level < 2; ++level) {
            entry = FindEntry(root, root + (entry & ~SubdirectoryBit), AnyId);
            if (entry == NotFound || (level == 0) != bool(entry & SubdirectoryBit))
                return 0;
        }
        // A data entry holds the data's RVA, then its size.
        const std::uint64_t dataEntry = root + entry;
        const std::uint64_t data = RvaToOffset(U32(dataEntry));
        const std::uint64_t dataSize = U32(dataEntry + 4);
        if (data == NotFound || !Fits(data, dataSize))
            return 0;
        return FromVersionInfo(data, dataSize);
    }

private:
    static constexpr std::uint64_t NotFound = ~std::uint64_t(0);
    static constexpr std::uint64_t SubdirectoryBit = 0x80000000u;
    static constexpr std::uint32_t AnyId = ~std::uint32_t(0);

    bool Fits(std::uint64_t AOffset, std::uint64_t ASize) const
    {
        const auto size = static_cast<std::uint64_t>(FImage.size());
        // Comparing against the remaining size rather than computing AOffset + ASize means the
        // check cannot overflow.
        return AOffset <= size && ASize <= size - AOffset;
    }

    // Little-endian fields; 0 outside the image, which no check below accepts.
    std::uint32_t Field(std::uint64_t AOffset, int ABytes) const
    {
        if (!Fits(AOffset, ABytes))
            return 0;
        std::uint32_t value = 0;
        for (int i = ABytes - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(FImage[static_cast<qsizetype>(AOffset) + i]);
        return value;
    }
    std::uint32_t U16(std::uint64_t AOffset) const { return Field(AOffset, 2); }
    std::uint32_t U32(std::uint64_t AOffset) const { return Field(AOffset, 4); }

    std::uint64_t RvaToOffset(std::uint64_t ARva) const
    {
        for (std::uint64_t i = 0; i < FSectionCount; ++i) {
            const std::uint64_t header = FSectionTable + i * 40;
            if (!Fits(header, 40))
                return NotFound;
            const std::uint64_t address = U32(header + 12);
            const std::uint64_t rawSize = U32(header + 16);
            const std::uint64_t raw = U32(header + 20);
            // Only raw bytes map to file offsets, so an RVA in a section's uninitialised tail is
            // not found.
            if (ARva >= address && ARva - address < rawSize) {
                const std::uint64_t offset = raw + (ARva - address);
                return Fits(offset, 1) ? offset : NotFound;
            }
        }
        return NotFound;
    }

    // The entry of a resource directory with the id AId (AnyId: the first
    // one): its offset field, relative to the resource section.
    std::uint64_t FindEntry(std::uint64_t ARoot, std::uint64_t ADirectory, std::uint32_t AId) const
    {
        if (!Fits(ADirectory, 16))
            return NotFound;
        // Named and numbered entries together; each one is bounds-checked before it is read, so a
        // large count ends at the image's end.
        const std::uint64_t count = std::uint64_t(U16(ADirectory + 12)) + U16(ADirectory + 14);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = ADirectory + 16 + i * 8;
            if (!Fits(at, 8))
                return NotFound;
            if (AId == AnyId || U32(at) == AId) {
                const std::uint64_t offset = U32(at + 4);
                // The subdirectory bit is masked only for the check; the caller gets it back to
                // tell a subdirectory from a leaf.
                return Fits(ARoot + (offset & ~SubdirectoryBit), 1) ? offset : NotFound;
            }
        }
        return NotFound;
    }

    // VS_VERSIONINFO: three 16-bit fields, the key "VS_VERSION_INFO" in
    // UTF-16, padding to 32 bits, then VS_FIXEDFILEINFO.
    int FromVersionInfo(std::uint64_t AData, std::uint64_t ASize) const
    {
        static const char16_t Key[] = u"VS_VERSION_INFO";
        const std::uint64_t keySize = sizeof(Key);
        // The key is 16 UTF-16 units with its terminator, 32 bytes. With AData at 0x1000: 0x1000 +
        // 38 rounds up to 0x1028.
        const std::uint64_t value = (AData + 6 + keySize + 3) & ~std::uint64_t(3);
        // The block must hold the fixed info, and its value-length field at offset 2 must announce
        // at least the 52 bytes that follow.
        if (ASize < value - AData + FixedInfoSize || U16(AData + 2) < FixedInfoSize)
            return 0;
        for (std::uint64_t i = 0; i < keySize / 2; ++i) {
            if (U16(AData + 6 + 2 * i) != Key[i])
                return 0;
        }
        if (U32(value) != FixedInfoSignature)
            return 0;
        // Offset 12 lies past the signature, the structure version and the more significant
        // file-version field.
        return BuildOf(U32(value + 12));
    }

    QByteArrayView FImage;
    std::uint64_t FSectionTable = 0;
    std::uint64_t FSectionCount = 0;
};

} // namespace

// Returns 0 for any image that is not understood.
int PeImageBuild(QByteArrayView AImage)
{
    return TPeReader(AImage).FindBuild();
}
