// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/master_reply.h"

#include <cstring>

const char MasterRequest[] = "\xFF\xFF\xFF\xFFgetservers 68 empty full demo";
static_assert(sizeof(MasterRequest) - 1 == MasterRequestSize);

namespace {
const char ReplyHeader[] = "\xFF\xFF\xFF\xFFgetserversResponse";
constexpr std::size_t HeaderSize = sizeof(ReplyHeader) - 1;
constexpr std::size_t RecordSize = 7;
constexpr char Separator = '\\';
} // namespace

std::optional<std::vector<TMasterRecord>> ReadMasterReply(const char* ABuffer, std::size_t ASize)
{
    // Reads nothing unless the buffer begins with the whole reply header.
    if (ASize < HeaderSize || std::memcmp(ABuffer, ReplyHeader, HeaderSize) != 0)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(ABuffer);
    std::vector<TMasterRecord> records;
    // Each record is 7 bytes: the separator, four address bytes and two port bytes; the zeroed
    // rest of the buffer ends the loop at its first byte.
    for (std::size_t p = HeaderSize; p + RecordSize <= ASize && bytes[p] == Separator; p += RecordSize) {
        // The end marker stands where the address bytes would be.
        if (std::memcmp(bytes + p + 1, "EOT", 3) == 0)
            break;
        TMasterRecord record;
        record.Host = QStringLiteral("%1.%2.%3.%4").arg(bytes[p + 1]).arg(bytes[p + 2]).arg(bytes[p + 3]).arg(bytes[p + 4]);
        // The port is big-endian: bytes 1 and 2 give 258.
        record.Port = static_cast<std::uint16_t>(bytes[p + 5] * 256 + bytes[p + 6]);
        const std::uint32_t address = std::uint32_t(bytes[p + 1]) << 24 | std::uint32_t(bytes[p + 2]) << 16
            | std::uint32_t(bytes[p + 3]) << 8 | bytes[p + 4];
        // The top four bits 1110 mark the multicast range.
        record.Queryable = record.Port != 0 && address != 0 && address != 0xFFFFFFFF && (address >> 28) != 0xE;
        records.push_back(std::move(record));
    }
    return records;
}
