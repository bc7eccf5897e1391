// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class TQuakeServer;

// The first position of each address (host without regard to ASCII case, and
// port) in a server list, so that a lookup does not walk the whole list. The
// caller holds the list's lock for reading or writing; the index keeps its own
// lock, as lookups under the read lock bring it up to date too.
class TServerAddressIndex
{
public:
    using TServers = std::vector<std::unique_ptr<TQuakeServer>>;

    // The first position in AServers that holds AHost and APort, or -1.
    // Records appended since the last call are indexed first; a list that
    // shrank or changed behind the index is indexed anew.
    int Find(const TServers& AServers, const QString& AHost, std::uint16_t APort);
    // Forgets everything, after records were removed.
    void Reset();

private:
    struct TKey
    {
        QString Host;
        std::uint16_t Port;
    };
    struct THash
    {
        std::size_t operator()(const TKey& AKey) const;
    };
    struct TEqual
    {
        bool operator()(const TKey& A, const TKey& B) const;
    };

    static constexpr int Stale = -2;

    void Update(const TServers& AServers);
    int Lookup(const TServers& AServers, const TKey& AKey) const;

    std::mutex FLock;
    std::unordered_map<TKey, int, THash, TEqual> FFirst;
    std::size_t FIndexed = 0; // positions 0 … FIndexed − 1 are in FFirst
};
