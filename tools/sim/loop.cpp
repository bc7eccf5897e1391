// SPDX-License-Identifier: GPL-2.0-or-later
#include "loop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

using TClock = std::chrono::steady_clock;

const char StatusRequest[] = "\xFF\xFF\xFF\xFFgetstatus";
const char InfoRequest[] = "\xFF\xFF\xFF\xFFgetinfo";
const char MasterRequest[] = "\xFF\xFF\xFF\xFFgetservers ";

// True only when the whole prefix fits inside the ASize received bytes and matches them; the
// length check keeps memcmp from reading past a short datagram.
bool StartsWith(const char* AData, ssize_t ASize, const char* APrefix)
{
    const std::size_t length = std::strlen(APrefix);
    return ASize >= static_cast<ssize_t>(length) && std::memcmp(AData, APrefix, length) == 0;
}

// The challenge a client may put behind its request, which game servers echo;
// empty when there is none or it holds characters a reply cannot carry.
std::string Challenge(const char* AData, ssize_t ASize, std::size_t AFrom)
{
    std::string token;
    for (std::size_t i = AFrom; i < static_cast<std::size_t>(ASize); ++i) {
        const char c = AData[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\0') {
            if (!token.empty())
                break;
            continue;
        }
        if (c < '!' || c > '~' || c == '\\' || c == '"' || token.size() == 64)
            return {};
        token += c;
    }
    return token;
}

// With APort 0 the system picks the port, and getsockname writes the port actually bound back into
// APort; that is how the servers and the master learn ports chosen for them. On failure the socket
// is closed, AError names the failing step and -1 is returned.
int BoundSocket(std::uint32_t AAddress, std::uint16_t& APort, std::string& AError)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) {
        AError = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(AAddress);
    local.sin_port = htons(APort);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        AError = "bind " + AddressText(AAddress) + ":" + std::to_string(APort) + ": " + std::strerror(errno);
        ::close(s);
        return -1;
    }
    socklen_t length = sizeof(local);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
    APort = ntohs(local.sin_port);
    return s;
}

} // namespace

// One reply held back until Due, carrying what the request gave: the answering server, the
// sender's address, info or status, and the challenge. operator> compares Due alone, so
// std::greater turns the queue into a min-heap.
struct TSimLoop::TPending
{
    TClock::time_point Due;
    std::size_t Server;
    sockaddr_in To;
    bool Info;
    std::string Challenge;
    bool operator>(const TPending& AOther) const { return Due > AOther.Due; }
};

TSimLoop::~TSimLoop()
{
    for (int s : FSockets)
        ::close(s);
    if (FMasterSocket >= 0)
        ::close(FMasterSocket);
    if (FPoll >= 0)
        ::close(FPoll);
}

bool TSimLoop::Bind(std::vector<TSimServer>& AServers, std::uint32_t AMasterAddress, std::uint16_t& AMasterPort,
                    std::string& AError)
{
    // Kept as a pointer to the caller's vector, which must outlive Run; its indices must keep
    // matching FSockets because queued replies refer to servers by index.
    FServers = &AServers;
    FPoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (FPoll < 0) {
        AError = std::string("epoll: ") + std::strerror(errno);
        return false;
    }
    FMasterSocket = BoundSocket(AMasterAddress, AMasterPort, AError);
    if (FMasterSocket < 0)
        return false;
    epoll_event event{};
    event.events = EPOLLIN;
    // The master is tagged with the index one past the last server, which is how Run tells its
    // events apart from those of the servers.
    event.data.u64 = AServers.size();
    ::epoll_ctl(FPoll, EPOLL_CTL_ADD, FMasterSocket, &event);

    for (std::size_t i = 0; i < AServers.size(); ++i) {
        TSimServer& server = AServers[i];
        const int s = BoundSocket(server.Address, server.Port, AError);
        if (s < 0)
            return false;
        FSockets.push_back(s);
        // A silent server holds its port, so queries wait instead of being refused.
        if (!server.Silent) {
            event.data.u64 = i;
            ::epoll_ctl(FPoll, EPOLL_CTL_ADD, s, &event);
        }
    }
    // Built only after every server is bound, so ports chosen by the system already stand in the
    // records.
    FMasterReply = BuildMasterReply(AServers);
    return true;
}

// The poll is level-triggered and the socket non-blocking, so the loop drains every queued
// datagram and returns once recvfrom finds nothing left. Datagrams that do not begin with the
// getservers request are ignored.
void TSimLoop::ServeMaster()
{
    char buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t n = ::recvfrom(FMasterSocket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return;
        if (!StartsWith(buffer, n, MasterRequest))
            continue;
        // Back to back, as real masters send them.
        for (const std::string& datagram : FMasterReply)
            ::sendto(FMasterSocket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

// Queues instead of answering: each status or info request becomes a TPending due DelayMs later,
// which Run sends. Once MaxPending replies wait, further requests are still read, which keeps the
// socket drained, but dropped.
void TSimLoop::ServeServer(std::size_t AIndex, std::vector<TPending>& AQueue)
{
    char buffer[2048];
    const TSimServer& server = (*FServers)[AIndex];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t n = ::recvfrom(FSockets[AIndex], buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return;
        const bool info = StartsWith(buffer, n, InfoRequest);
        if ((!info && !StartsWith(buffer, n, StatusRequest)) || AQueue.size() >= MaxPending)
            continue;
        const std::size_t prefix = std::strlen(info ? InfoRequest : StatusRequest);
        AQueue.push_back({TClock::now() + std::chrono::milliseconds(server.DelayMs), AIndex, from, info,
                          Challenge(buffer, n, prefix)});
        std::push_heap(AQueue.begin(), AQueue.end(), std::greater<>());
    }
}

void TSimLoop::Run(int ASeconds)
{
    const auto end = TClock::now() + std::chrono::seconds(ASeconds);
    std::vector<TPending> queue; // a heap, earliest reply first
    epoll_event events[256];
    for (;;) {
        auto now = TClock::now();
        // Due replies go out before the end is checked, so those due at the deadline are still
        // sent; replies due later are discarded when Run returns.
        while (!queue.empty() && queue.front().Due <= now) {
            std::pop_heap(queue.begin(), queue.end(), std::greater<>());
            const TPending reply = std::move(queue.back());
            queue.pop_back();
            const TSimServer& server = (*FServers)[reply.Server];
            // The challenge sits between the header line and the body; since the body also begins
            // with a backslash, "abc" gives "...\challenge\abc\sv_hostname\...".
            std::string datagram = reply.Info ? "\xFF\xFF\xFF\xFFinfoResponse\n" : "\xFF\xFF\xFF\xFFstatusResponse\n";
            if (!reply.Challenge.empty())
                datagram += "\\challenge\\" + reply.Challenge;
            if (reply.Info)
                datagram += server.Info + "\n";
            else
                datagram += server.Cvars + "\n" + server.PlayerLines;
            ::sendto(FSockets[reply.Server], datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&reply.To), sizeof(reply.To));
        }
        if (now >= end)
            return;
        auto until = end;
        if (!queue.empty())
            until = std::min(until, queue.front().Due);
        // Rounded up so the wait does not end just before the earliest Due and loop with zero
        // timeouts; a Due 0.3 ms away gives a 1 ms wait. A Due already past gives a negative
        // count, clamped to 0.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        const int ready = ::epoll_wait(FPoll, events, 256, static_cast<int>(std::max<long long>(0, waitMs)));
        for (int e = 0; e < ready; ++e) {
            const std::size_t index = events[e].data.u64;
            if (index == FServers->size())
                ServeMaster();
            else
                ServeServer(index, queue);
        }
    }
}
