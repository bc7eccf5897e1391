// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "network.h"

#include <cstdint>
#include <string>
#include <vector>

// The sockets of the master and of every game server, served by one thread.
class TSimLoop
{
public:
    static constexpr int DefaultMaxPending = 100'000;

    TSimLoop() = default;
    ~TSimLoop();
    TSimLoop(const TSimLoop&) = delete;
    TSimLoop& operator=(const TSimLoop&) = delete;

    // Binds the master and every server (filling in ports chosen by the
    // system). False with AError set when a socket cannot be had.
    bool Bind(std::vector<TSimServer>& AServers, std::uint32_t AMasterAddress, std::uint16_t& AMasterPort,
              std::string& AError);
    // Answers requests until ASeconds have passed.
    void Run(int ASeconds);

    // Replies waiting for their delay at most; a flood of requests beyond is
    // dropped, so memory stays bounded whatever the delays.
    std::size_t MaxPending = DefaultMaxPending;

private:
    struct TPending;
    void ServeMaster();
    void ServeServer(std::size_t AIndex, std::vector<TPending>& AQueue);

    std::vector<TSimServer>* FServers = nullptr;
    std::vector<int> FSockets; // one per server, then the master's
    std::vector<std::string> FMasterReply;
    int FMasterSocket = -1;
    int FPoll = -1;
};
