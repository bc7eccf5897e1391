// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>

class TQuakeServer;

enum class TStatusReply {
    NotStatus, // a datagram whose first line is not the status header
    Parsed,
    Malformed, // a player line whose score or ping is not a decimal integer
};

// Fills AServer from one received datagram, given as the whole receive buffer
// (the bytes after the datagram are zero). Empties the cvars and players first.
// The caller holds AServer.Sync for writing.
TStatusReply ParseStatusReply(TQuakeServer& AServer, const char* ABuffer, std::size_t ASize);

// Reads the modification's Info cvar into the map values and the players.
// Runs only for servers of version 2.2 or later; the caller holds the write lock.
void ApplyInfoCvar(TQuakeServer& AServer);
