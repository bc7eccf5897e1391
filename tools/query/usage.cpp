// SPDX-License-Identifier: GPL-2.0-or-later
#include "usage.h"

#include <cstdio>

namespace {

// Appended to each usage error, so the single stderr line shows both what was wrong and what is
// allowed.
const char Usage[] = "usage: portolan-query status HOST[:PORT] [--json]"
                     " | master HOST[:PORT] [--threads N] [--json] [FILTER...]; --help lists the filters";

// The defaults and limits stated here (27960, 1 to 4096 threads, four per processor, exit codes 0,
// 1 and 2) must stay in step with the code that applies them.
const char Help[] =
    "usage: portolan-query status HOST[:PORT] [--json]\n"
    "       portolan-query master HOST[:PORT] [--threads N] [--json] [FILTER...]\n"
    "\n"
    "status asks one game server (port 27960 by default) for its status.\n"
    "master asks a master server (port 27950 by default) for its game servers and\n"
    "queries every one of them.\n"
    "\n"
    "options:\n"
    "  --json           print one JSON document instead of text\n"
    "  --threads N      query on N worker threads, 1 to 4096 (default: four per\n"
    "                   logical processor)\n"
    "\n"
    "filters of master, all optional and combined with AND; only servers that\n"
    "answered can match, and only matching servers are printed:\n"
    "  --find TEXT      a player's name without colour codes contains TEXT, in any\n"
    "                   letter case; the matching players are named\n"
    "  --not-empty      at least one player, bots included\n"
    "  --not-full       a public slot is free\n"
    "  --no-password    joining needs no password\n"
    "  --max-ping MS    the server's ping is at most MS milliseconds\n"
    "  --gametype NAME  the game type as the window shows it (FFA, Duel, SP, TDM,\n"
    "                   CTF, RTF, 1 Flag, CA, TAG, PTL), in any letter case\n"
    "  --map NAME       the map, in any letter case\n"
    "\n"
    "exit status: 0 answered; 1 no answer; 2 usage error. With a filter: 0 when a\n"
    "server matched, 1 when none did or the master did not answer.\n"
    "\n"
    "examples:\n"
    "  portolan-query status 127.1.0.1:27960 --json\n"
    "  portolan-query master 127.0.0.1 --find sarge\n"
    "  portolan-query master 127.0.0.1 --not-empty\n"
    "  portolan-query master 127.0.0.1 --not-full\n"
    "  portolan-query master 127.0.0.1 --no-password\n"
    "  portolan-query master 127.0.0.1 --max-ping 80\n"
    "  portolan-query master 127.0.0.1 --gametype \"1 flag\"\n"
    "  portolan-query master 127.0.0.1 --map q3dm17 --not-full --json\n";

} // namespace

int UsageError(const QString& AMessage)
{
    // qPrintable makes a temporary 8-bit copy that lives only until this call returns.
    std::fprintf(stderr, "portolan-query: %s (%s)\n", qPrintable(AMessage), Usage);
    return ExitUsage;
}

int PrintHelp()
{
    std::fputs(Help, stdout);
    // Help exits 0 even when it interrupts an otherwise incomplete command line.
    return 0;
}

bool IsHelpOption(const QString& AArg)
{
    // Exact matches only: "--HELP" or "-help" is reported as an unknown option.
    return AArg == QLatin1String("--help") || AArg == QLatin1String("-h");
}
