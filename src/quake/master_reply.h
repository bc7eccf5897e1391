// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct TMasterRecord
{
    QString Host; // dotted IPv4
    std::uint16_t Port = 0;
    // False for an address that no game server can have: port 0, 0.0.0.0,
    // the limited broadcast 255.255.255.255 or multicast 224.0.0.0/4.
    bool Queryable = true;
};

// The 33-byte request that asks a master for the servers of protocol 68.
extern const char MasterRequest[];
inline constexpr std::size_t MasterRequestSize = 33;

// The address records of one master reply datagram, given as the whole receive
// buffer (the bytes after the datagram are zero), in order, up to the end
// marker or the first position that holds no record separator. Empty when the
// datagram does not carry the master reply header.
std::optional<std::vector<TMasterRecord>> ReadMasterReply(const char* ABuffer, std::size_t ASize);
