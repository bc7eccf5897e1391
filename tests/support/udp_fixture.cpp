#include "support/udp_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int BindLoopback(std::uint16_t* APort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (APort)
        *APort = ntohs(address.sin_port);
    return fd;
}

} // namespace

TFakeUdpServer::TFakeUdpServer(THandler AHandler) : FHandler(std::move(AHandler))
{
    FSocket = BindLoopback(&FPort);
    FOtherSocket = BindLoopback(nullptr);
    FThread = std::thread([this] { Run(); });
}

TFakeUdpServer::~TFakeUdpServer()
{
    FStop = true;
    FThread.join();
    ::close(FSocket);
    ::close(FOtherSocket);
}

QByteArray TFakeUdpServer::LastRequest() const
{
    std::lock_guard guard(FLock);
    return FLastRequest;
}

void TFakeUdpServer::SetHandler(THandler AHandler)
{
    std::lock_guard guard(FLock);
    FHandler = std::move(AHandler);
}

std::uint16_t TFakeUdpServer::ClosedPort()
{
    std::uint16_t port = 0;
    ::close(BindLoopback(&port));
    return port;
}

void TFakeUdpServer::Run()
{
    std::vector<char> buffer(65536);
    while (!FStop) {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = ::recvfrom(FSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            continue;
        const QByteArray request(buffer.data(), n);
        THandler handler;
        {
            std::lock_guard guard(FLock);
            FLastRequest = request;
            handler = FHandler;
        }
        ++FRequests;
        if (!handler)
            continue;
        for (const TReply& reply : handler(request)) {
            if (reply.DelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
            ::sendto(reply.FromOtherPort ? FOtherSocket : FSocket, reply.Data.constData(),
                     static_cast<std::size_t>(reply.Data.size()), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }
}

QByteArray StatusReply(const QByteArray& AText)
{
    return QByteArray("\xFF\xFF\xFF\xFFstatusResponse\n") + AText;
}
