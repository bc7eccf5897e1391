// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the simulated network looks like; the same options and seed always give
// the same servers, replies and delays.
struct TNetworkOptions
{
    int Servers = 100;
    double SilentPercent = 0.0;
    int DelayMinMs = 0;
    int DelayMaxMs = 20;
    std::uint64_t Seed = 1;
    std::uint32_t FirstAddress = 0x7F010001; // 127.1.0.1, host order
    std::uint16_t ServerPort = 27960;        // 0: any free port per server
};

struct TSimServer
{
    std::uint32_t Address = 0; // host order
    std::uint16_t Port = 0;    // filled in once bound when the options ask for any port
    bool Silent = false;
    int DelayMs = 0;
    // Bodies of the replies; the loop puts the header and any challenge in front.
    std::string Cvars;       // "\\key\\value" pairs of the status reply
    std::string PlayerLines; // each ended by LF
    std::string Info;        // "\\key\\value" pairs of the info reply
    int Players = 0;
};

std::vector<TSimServer> BuildNetwork(const TNetworkOptions& AOptions);

// The master's reply to getservers: records of every server, at most 196 per
// datagram, the end marker behind the last record of the last datagram.
std::vector<std::string> BuildMasterReply(const std::vector<TSimServer>& AServers);

// The next loopback address after AAddress that does not end in 0 or 255;
// 0 when the loopback range is used up.
std::uint32_t NextServerAddress(std::uint32_t AAddress);
bool IsLoopback(std::uint32_t AAddress);
std::string AddressText(std::uint32_t AAddress);
