// SPDX-License-Identifier: GPL-2.0-or-later
// A master reply datagram walked into address records.
#include "fuzz/fuzz_check.h"
#include "quake/master_reply.h"
#include "quake/server.h"

#include <QStringList>

#include <vector>

namespace {

bool IsDottedIPv4(const QString& AHost)
{
    const QStringList parts = AHost.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255 || part != QString::number(value))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    // The whole receive buffer, as the query hands it over: zeros after the datagram.
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    std::copy_n(AData, std::min(ASize, buffer.size()), buffer.begin());
    const auto records = ReadMasterReply(buffer.data(), buffer.size());
    if (!records)
        return 0;
    // A record takes a separator, four address bytes and two port bytes.
    Require(records->size() * 7 <= buffer.size(), "more records than the datagram holds");
    for (const TMasterRecord& record : *records) {
        Require(IsDottedIPv4(record.Host), "a record's host is not a dotted IPv4 address");
        if (record.Port == 0)
            Require(!record.Queryable, "port 0 is queryable");
    }
    return 0;
}
