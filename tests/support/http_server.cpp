// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/http_server.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace {

// Each wait lasts at most this long, so loops notice the stop flags within about 20 ms.
constexpr int PollMs = 20;

// Header names are stored lowercase so lookups ignore case; the unsigned char cast keeps
// std::tolower defined for bytes above 127.
std::string Lower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return AText;
}

// Blank or empty text gives an empty string.
std::string Trim(const std::string& AText)
{
    const auto first = AText.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return AText.substr(first, AText.find_last_not_of(" \t") - first + 1);
}

// The request line needs a method, a target and a version; later lines without a colon are
// skipped, and a repeated header keeps its last value. Returns false only when the request line is
// missing or short.
bool ParseRequest(const std::string& AHead, TTestHttpRequest& ARequest)
{
    std::istringstream lines(AHead);
    std::string line;
    if (!std::getline(lines, line))
        return false;
    std::istringstream first(line);
    std::string version;
    if (!(first >> ARequest.Method >> ARequest.Target >> version))
        return false;
    while (std::getline(lines, line)) {
        // The head was split on line feeds only, so each header line may still end in a carriage
        // return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            ARequest.Headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    return true;
}

} // namespace

// Expects a lowercase name; an absent header gives an empty string.
std::string TTestHttpRequest::Header(const std::string& ALowerName) const
{
    const auto it = Headers.find(ALowerName);
    return it == Headers.end() ? std::string() : it->second;
}

// Sends in pieces until everything is written; a poll timeout just retries, while a stop request
// or a failed send returns false.
bool TTestHttpConnection::Send(std::string_view AData)
{
    while (!AData.empty()) {
        if (FStop)
            return false;
        if (!WaitTestSocket(FSocket, POLLOUT, PollMs))
            continue;
        const long n = SendTestSocket(FSocket, AData.data(), AData.size());
        if (n <= 0)
            return false;
        AData.remove_prefix(size_t(n));
    }
    return true;
}

TTestHttpServer::TTestHttpServer(THandler AHandler) : FHandler(std::move(AHandler))
{
    FListener = OpenTestSocket(SOCK_STREAM);
    // The zeroed address has port 0, so the system picks a free port, which getsockname then reads
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    TTestSockLen length = sizeof(address);
    if (FListener == NoTestSocket || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(FListener, 16) != 0
        || ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test HTTP server cannot listen on loopback");
    FPort = ntohs(address.sin_port);
    // The accept thread starts only after FPort is known.
    FAcceptThread = std::thread([this] { Accept(); });
}

TTestHttpServer::~TTestHttpServer()
{
    // FStop is set first so connection threads leave their loops; the accept thread is then
    // joined, so no new connection threads can be added.
    FStop = true;
    StopListening();
    // Threads are taken out under the lock but joined outside it, because Serve takes the same
    // lock to record its request.
    std::vector<std::thread> connections;
    {
        std::lock_guard guard(FLock);
        connections.swap(FConnections);
    }
    for (std::thread& t : connections)
        t.join();
}

QString TTestHttpServer::BaseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

std::vector<TTestHttpRequest> TTestHttpServer::Requests() const
{
    std::lock_guard guard(FLock);
    return FRequests;
}

void TTestHttpServer::StopListening()
{
    // Can be called before the destructor; a second call finds the thread no longer joinable and
    // returns.
    FStopListening = true;
    if (FAcceptThread.joinable())
        FAcceptThread.join();
}

std::string TTestHttpServer::Reply(int AStatus, const std::vector<std::pair<std::string, std::string>>& AHeaders,
                                   std::string_view ABody, bool AContentLength)
{
    // Any status under 400 gets the text OK, any other gets Error; every reply closes the
    // connection.
    std::string reply = "HTTP/1.1 " + std::to_string(AStatus) + (AStatus < 400 ? " OK" : " Error") + "\r\n";
    for (const auto& [name, value] : AHeaders)
        reply += name + ": " + value + "\r\n";
    if (AContentLength)
        reply += "Content-Length: " + std::to_string(ABody.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += ABody;
    return reply;
}

void TTestHttpServer::Accept()
{
    while (!FStopListening) {
        if (!WaitTestSocket(FListener, POLLIN, PollMs))
            continue;
        // Each accepted connection is served on its own thread, which is kept for the destructor
        // to join.
        const TTestSocket socket = AcceptTestSocket(FListener);
        if (socket == NoTestSocket)
            continue;
        std::lock_guard guard(FLock);
        FConnections.emplace_back([this, socket] { Serve(socket); });
    }
    // This thread closes the listener once listening stops.
    CloseTestSocket(FListener);
}

void TTestHttpServer::Serve(TTestSocket ASocket)
{
    std::string head;
    char buffer[4096];
    // Reads only the head, up to the blank line, and leaves any body unread; a closed peer or an
    // error ends the read early.
    while (!FStop && head.find("\r\n\r\n") == std::string::npos) {
        if (!WaitTestSocket(ASocket, POLLIN, PollMs))
            continue;
        const auto n = ::recv(ASocket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        head.append(buffer, size_t(n));
    }
    TTestHttpRequest request;
    // Without a blank line, all the text read is parsed. The request is recorded before the
    // handler runs, so Requests() lists it while the handler is still working.
    if (!FStop && ParseRequest(head.substr(0, head.find("\r\n\r\n")), request)) {
        {
            std::lock_guard guard(FLock);
            FRequests.push_back(request);
        }
        TTestHttpConnection connection(ASocket, FStop);
        FHandler(request, connection);
    }
    // The socket is shut down and closed whether or not the head parsed.
    ShutdownTestSocket(ASocket);
    CloseTestSocket(ASocket);
}
