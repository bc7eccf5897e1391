// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/server_index.h"

#include "quake/server.h"

std::size_t TServerAddressIndex::THash::operator()(const TKey& AKey) const
{
    const auto host = static_cast<std::uint32_t>(TCaseComparer::GetHashCode(AKey.Host));
    return (std::size_t(host) << 16) ^ AKey.Port;
}

bool TServerAddressIndex::TEqual::operator()(const TKey& A, const TKey& B) const
{
    return A.Port == B.Port && TCaseComparer::Equals(A.Host, B.Host);
}

int TServerAddressIndex::Find(const TServers& AServers, const QString& AHost, std::uint16_t APort)
{
    std::lock_guard guard(FLock);
    const TKey key{AHost, APort};
    if (AServers.size() < FIndexed) {
        FFirst.clear();
        FIndexed = 0;
    }
    Update(AServers);
    const int found = Lookup(AServers, key);
    if (found != Stale)
        return found;
    // A record was removed or replaced without telling the index.
    FFirst.clear();
    FIndexed = 0;
    Update(AServers);
    return Lookup(AServers, key);
}

void TServerAddressIndex::Reset()
{
    std::lock_guard guard(FLock);
    FFirst.clear();
    FIndexed = 0;
}

void TServerAddressIndex::Update(const TServers& AServers)
{
    // Host and Port never change after construction: no server lock needed.
    for (; FIndexed < AServers.size(); ++FIndexed) {
        const TQuakeServer& server = *AServers[FIndexed];
        FFirst.try_emplace(TKey{server.Host, server.Port}, static_cast<int>(FIndexed));
    }
}

// The position, -1 when the address is not listed, or Stale when the index
// points at a record of another address.
int TServerAddressIndex::Lookup(const TServers& AServers, const TKey& AKey) const
{
    const auto it = FFirst.find(AKey);
    if (it == FFirst.end())
        return -1;
    const TQuakeServer& server = *AServers[static_cast<std::size_t>(it->second)];
    return TEqual()(TKey{server.Host, server.Port}, AKey) ? it->second : Stale;
}
