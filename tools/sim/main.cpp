// SPDX-License-Identifier: GPL-2.0-or-later
// portolan-sim: a Quake 3 master server and its game servers on loopback, in
// one process, for tests, demonstrations and benchmarks.
#include "loop.h"
#include "network.h"

#include <arpa/inet.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int MaxServers = 200000;
// Added on top of one descriptor per server when the open-file limit is raised.
constexpr rlim_t SpareFiles = 32; // standard streams, the master, the poll set

const char Usage[] =
    "usage: portolan-sim [options]\n"
    "  --address A         master address, a loopback address (default 127.0.0.1)\n"
    "  --port P            master port, 0 for any free port (default 27950)\n"
    "  --servers N         number of game servers (default 100)\n"
    "  --silent PERCENT    share of servers that never answer (default 0)\n"
    "  --delay MIN[-MAX]   reply delay range in milliseconds (default 0-20)\n"
    "  --seed S            seed of the network: same seed, same network (default 1)\n"
    "  --lifetime SECONDS  exit by itself after this time (default 600)\n"
    "  --server-address A  first game server address, loopback (default 127.1.0.1)\n"
    "  --server-port P     game server port, 0 for any free port (default 27960)\n"
    "  --max-pending N     replies held back for their delay at most; requests\n"
    "                      beyond are dropped, as by a busy server (default 100000)\n";

int UsageError(const std::string& AMessage)
{
    std::fprintf(stderr, "portolan-sim: %s\n%s", AMessage.c_str(), Usage);
    return ExitUsage;
}

// Succeeds only when from_chars consumes the whole text and the value lies in [ALow, AHigh];
// "12x", "" and " 5" fail, as does a number too large for T.
template <typename T>
std::optional<T> ReadNumber(const std::string& AText, T ALow, T AHigh)
{
    T value{};
    const char* end = AText.data() + AText.size();
    const auto [at, error] = std::from_chars(AText.data(), end, value);
    // Written so that a NaN, which compares false with everything, fails too.
    if (error != std::errc() || at != end || AText.empty() || !(value >= ALow && value <= AHigh))
        return std::nullopt;
    return value;
}

// Parses dotted IPv4 text and returns it in host order, the order IsLoopback and the rest of the
// program use.
std::optional<std::uint32_t> ReadLoopback(const std::string& AText)
{
    in_addr address{};
    if (::inet_pton(AF_INET, AText.c_str(), &address) != 1)
        return std::nullopt;
    const std::uint32_t host = ntohl(address.s_addr);
    // Only this machine is ever a target.
    if (!IsLoopback(host))
        return std::nullopt;
    return host;
}

// Raises the open-file limit as far as the servers need; false when the hard
// limit is too low, with the number of servers it allows.
bool EnsureFileLimit(int AServers, long long& AAllowed)
{
    // If the limits cannot be read, the check is skipped and startup goes on. Example: 1000
    // servers need 1032 descriptors; with a soft limit of 1024 and a hard one of 4096 the soft
    // limit is raised to 1032, while with a hard limit of 1000 the result is false and AAllowed is
    // 968.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    const rlim_t needed = static_cast<rlim_t>(AServers) + SpareFiles;
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        AAllowed = limit.rlim_max > SpareFiles ? static_cast<long long>(limit.rlim_max - SpareFiles) : 0;
        return false;
    }
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    TNetworkOptions network;
    std::uint32_t masterAddress = 0x7F000001;
    std::uint16_t masterPort = 27950;
    int lifetime = 600;
    int maxPending = TSimLoop::DefaultMaxPending;

    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Checked before a value is looked for, so it also works as the last argument.
        if (name == "--help" || name == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        std::string value;
        // Both "--port=0" and "--port 0" work; a name without '=' takes the next argument as its
        // value, whatever it looks like.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError(name + " needs a value");
        }

        bool ok = true;
        if (name == "--address" || name == "--server-address") {
            const auto address = ReadLoopback(value);
            if (!address)
                return UsageError(name + ": '" + value + "' is not a loopback address (127.0.0.0/8)");
            (name == "--address" ? masterAddress : network.FirstAddress) = *address;
        } else if (name == "--port" || name == "--server-port") {
            const auto port = ReadNumber<int>(value, 0, 65535);
            ok = port.has_value();
            if (ok)
                (name == "--port" ? masterPort : network.ServerPort) = static_cast<std::uint16_t>(*port);
        } else if (name == "--servers") {
            const auto count = ReadNumber<int>(value, 0, MaxServers);
            ok = count.has_value();
            if (ok)
                network.Servers = *count;
        } else if (name == "--silent") {
            const auto percent = ReadNumber<double>(value, 0.0, 100.0);
            ok = percent.has_value();
            if (ok)
                network.SilentPercent = *percent;
        } else if (name == "--delay") {
            // "5-30" gives 5 to 30 and "7" gives 7 to 7; "30-5" fails the order check, and "-5"
            // fails because the empty text before the dash is not a number.
            const auto dash = value.find('-');
            const auto low = ReadNumber<int>(value.substr(0, dash), 0, 60000);
            const auto high = dash == std::string::npos ? low : ReadNumber<int>(value.substr(dash + 1), 0, 60000);
            ok = low && high && *low <= *high;
            if (ok) {
                network.DelayMinMs = *low;
                network.DelayMaxMs = *high;
            }
        } else if (name == "--seed") {
            const auto seed = ReadNumber<std::uint64_t>(value, 0, UINT64_MAX);
            ok = seed.has_value();
            if (ok)
                network.Seed = *seed;
        } else if (name == "--max-pending") {
            const auto count = ReadNumber<int>(value, 1, 10'000'000);
            ok = count.has_value();
            if (ok)
                maxPending = *count;
        } else if (name == "--lifetime") {
            const auto seconds = ReadNumber<int>(value, 1, 7 * 86400);
            ok = seconds.has_value();
            if (ok)
                lifetime = *seconds;
        } else {
            return UsageError("unknown option " + name);
        }
        if (!ok)
            return UsageError("bad value '" + value + "' for " + name);
    }

    // Consecutive addresses from the first one must stay inside loopback.
    std::uint32_t last = network.FirstAddress;
    // Takes the Servers - 1 steps that BuildNetwork will take; a 0 from NextServerAddress means
    // the range ran out and stops the walk. With zero or one server nothing is walked.
    for (int i = 1; i < network.Servers && last != 0; ++i)
        last = NextServerAddress(last);
    if (last == 0)
        return UsageError("the game servers do not fit into loopback from " + AddressText(network.FirstAddress));

    long long allowed = 0;
    // Runs before any socket is opened, since every server and the master each hold one
    // descriptor.
    if (!EnsureFileLimit(network.Servers, allowed)) {
        std::fprintf(stderr, "portolan-sim: the open-file limit lets this process hold at most %lld servers\n", allowed);
        return ExitFailure;
    }

    std::vector<TSimServer> servers = BuildNetwork(network);
    TSimLoop loop;
    // Set before Bind and Run; ServeServer compares the queue length with it on every request.
    loop.MaxPending = static_cast<std::size_t>(maxPending);
    std::string error;
    // Bind rewrites masterPort and the servers' ports where 0 asked for any free port, so the
    // banner below prints the ports actually bound.
    if (!loop.Bind(servers, masterAddress, masterPort, error)) {
        std::fprintf(stderr, "portolan-sim: %s\n", error.c_str());
        return ExitFailure;
    }
    long silent = 0;
    long players = 0;
    // Silent servers still carry a generated player count, so players are summed only over servers
    // that answer.
    for (const TSimServer& server : servers) {
        silent += server.Silent;
        players += server.Silent ? 0 : server.Players;
    }
    std::printf("portolan-sim: master %s:%u, %d servers from %s, %ld silent, %ld players, for %d s\n",
                AddressText(masterAddress).c_str(), masterPort, network.Servers,
                AddressText(network.FirstAddress).c_str(), silent, players, lifetime);
    // Flushed so that a reader on a pipe sees the banner before Run blocks for the whole lifetime.
    std::fflush(stdout);
    // Returns after lifetime seconds; main then returns 0 and the destructor of loop closes every
    // socket.
    loop.Run(lifetime);
    return 0;
}
