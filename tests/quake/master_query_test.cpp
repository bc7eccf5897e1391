// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/master_reply.h"
#include "quake/server_list.h"

#include "helper/helper.h"
#include "platform/main_thread.h"
#include "platform/udp_socket.h"
#include "support/pump.h"
#include "support/udp_fixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using namespace std::string_literals;

namespace {

// The fake masters listen on this address, and every MasterQuery call is pointed at it.
const QString Loopback = QStringLiteral("127.0.0.1");
const std::string Header = "\xFF\xFF\xFF\xFFgetserversResponse";
// The length is given explicitly so the three zero bytes are kept; constructing from a plain
// literal would stop at the first zero.
const std::string EndMarker("\\EOT\0\0\0", 7);

// One 7-byte record: a backslash separator, four address bytes, then the port high byte first. For
// example, port 1 gives 0 and 1, and 65535 gives 255 and 255.
std::string Record(int A, int B, int C, int D, int APort)
{
    return std::string{'\\', char(A), char(B), char(C), char(D), char(APort >> 8), char(APort & 0xFF)};
}

// The walk reads the whole receive buffer, zero after the datagram.
std::optional<std::vector<TMasterRecord>> Walk(const std::string& ADatagram)
{
    // Zero-filled and exactly TQuakeServer::BufferSize long; a longer datagram is cut to that
    // size.
    std::vector<char> buffer(TQuakeServer::BufferSize, 0);
    std::copy(ADatagram.begin(), ADatagram.begin() + std::min(ADatagram.size(), buffer.size()), buffer.begin());
    // No value means the header was not recognised; a value may still be an empty list.
    return ReadMasterReply(buffer.data(), buffer.size());
}

// Formats each record as host:port, so a whole walk compares as one string list.
QStringList Addresses(const std::vector<TMasterRecord>& ARecords)
{
    QStringList out;
    for (const TMasterRecord& r : ARecords)
        out << QStringLiteral("%1:%2").arg(r.Host).arg(r.Port);
    return out;
}

TEST(MasterReply, RecordWalk)
{
    struct TCase
    {
        const char* Name;
        std::string Datagram;
        QStringList Expected;
    };
    const std::string a = Record(127, 0, 0, 1, 27960);
    const std::string b = Record(192, 168, 0, 1, 1);
    const std::string c = Record(255, 255, 255, 255, 65535);
    // The cut-off case shows a truncated record is completed from the zero padding rather than
    // dropped. The EOT case shows a record whose address bytes start with E and O is still read as
    // an address unless the third letter also matches.
    const TCase cases[] = {
        {"three records and the end marker", Header + a + b + c + EndMarker,
         {QStringLiteral("127.0.0.1:27960"), QStringLiteral("192.168.0.1:1"), QStringLiteral("255.255.255.255:65535")}},
        {"the record bytes of 10.0.0.1:27960", Header + "\x5C\x0A\x00\x00\x01\x6D\x38"s + EndMarker,
         {QStringLiteral("10.0.0.1:27960")}},
        {"end marker in the middle", Header + a + EndMarker + b, {QStringLiteral("127.0.0.1:27960")}},
        {"no end marker: stops after the data", Header + a + b,
         {QStringLiteral("127.0.0.1:27960"), QStringLiteral("192.168.0.1:1")}},
        {"a record cut off reads zero bytes", Header + a + "\\\x7F\x01"s, {QStringLiteral("127.0.0.1:27960"), QStringLiteral("127.1.0.0:0")}},
        {"a byte other than the separator ends the records", Header + a + "X" + b, {QStringLiteral("127.0.0.1:27960")}},
        {"EOT needs all three letters", Header + Record('E', 'O', 'X', 1, 2) + EndMarker, {QStringLiteral("69.79.88.1:2")}},
        {"header only", Header, {}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        const auto records = Walk(t.Datagram);
        // Asserted so the dereference on the next line never touches an empty optional.
        ASSERT_TRUE(records.has_value());
        EXPECT_EQ(Addresses(*records), t.Expected);
    }
}

TEST(MasterReply, AddressesNoGameServerCanHaveAreMarked)
{
    // Zero host, port 0, the limited broadcast address and both ends of the multicast range are
    // not queryable. The neighbours just outside each range, and port 1, stay queryable.
    const struct
    {
        std::string Record;
        bool Queryable;
    } cases[] = {
        {Record(0, 0, 0, 0, 27960), false},       // this host, no server
        {Record(10, 0, 0, 1, 0), false},          // port 0
        {Record(255, 255, 255, 255, 27960), false}, // limited broadcast
        {Record(224, 0, 0, 1, 27960), false},     // multicast, first and last
        {Record(239, 255, 255, 255, 27960), false},
        {Record(0, 0, 0, 1, 27960), true},
        {Record(10, 0, 0, 1, 1), true},
        {Record(223, 255, 255, 255, 27960), true},
        {Record(240, 0, 0, 1, 27960), true},
        {Record(255, 255, 255, 254, 65535), true},
    };
    for (const auto& c : cases) {
        const auto records = Walk(Header + c.Record);
        // Size is asserted first so front() is valid; on failure the stream prints the walked
        // address.
        ASSERT_EQ(records->size(), 1u);
        EXPECT_EQ(records->front().Queryable, c.Queryable) << Addresses(*records).join(QString()).toStdString();
    }
}

// The header must match exactly. A lowercase "response", another reply type, a different fourth
// prefix byte and a missing prefix all give no reply, not an empty list.
TEST(MasterReply, OtherHeadersAreNoReply)
{
    const std::string record = Record(127, 0, 0, 1, 27960);
    for (const std::string& header : {"\xFF\xFF\xFF\xFFgetserversresponse"s, "\xFF\xFF\xFF\xFFstatusResponse\n"s,
                                      "\xFF\xFF\xFF\xFEgetserversResponse"s, "getserversResponse"s})
        EXPECT_FALSE(Walk(header + record).has_value()) << header;
}

TEST(MasterReply, RecordsStopAtTheEndOfTheBuffer)
{
    // The string is grown past BufferSize; Walk then truncates it, so the last record is cut by
    // the buffer end.
    std::string full = Header;
    while (full.size() < TQuakeServer::BufferSize)
        full += Record(127, 0, 0, 1, 27960);
    // 1167 records fit behind the header; the separator at the last byte has no room.
    EXPECT_EQ(Walk(full)->size(), (TQuakeServer::BufferSize - Header.size()) / 7);
}

TEST(MasterReply, RequestBytes)
{
    // The exact bytes MasterQuery must send, checked again against what the fake master receives.
    EXPECT_EQ(std::string(MasterRequest, MasterRequestSize), "\xFF\xFF\xFF\xFFgetservers 68 empty full demo"s);
}

// A master on loopback that answers every request with the scripted datagrams,
// each after its delay.
struct TStep
{
    // Milliseconds before this datagram is sent, passed to TFakeUdpServer as the reply's third
    // field.
    int DelayMs;
    std::string Datagram;
    bool FromOtherPort = false; // another sender than the master
};

// The returned handler ignores the request and hands back the same list, so every request gets the
// whole script.
TFakeUdpServer::THandler Script(const std::vector<TStep>& ASteps)
{
    std::vector<TFakeUdpServer::TReply> replies;
    for (const TStep& step : ASteps)
        replies.push_back({QByteArray::fromStdString(step.Datagram), step.FromOtherPort, step.DelayMs});
    return [replies](const QByteArray&) { return replies; };
}

struct TListed
{
    QString Host;
    std::uint16_t Port;
    std::int32_t MasterId;
};

// Copies the three fields under the list's read lock, so assertions run on a snapshot rather than
// on live records.
std::vector<TListed> Listed(TQuakeServerList& AList)
{
    std::vector<TListed> out;
    platform::TReadLock lock(AList.Sync);
    for (const auto& server : AList.Servers)
        out.push_back({server->Host, server->Port, server->MasterId});
    return out;
}

void ExpectListed(TQuakeServerList& AList, const std::vector<TListed>& AExpected)
{
    const auto listed = Listed(AList);
    // Asserted so the loop below never indexes past either vector; each check streams its
    // position.
    ASSERT_EQ(listed.size(), AExpected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].Host, AExpected[i].Host) << i;
        EXPECT_EQ(listed[i].Port, AExpected[i].Port) << i;
        EXPECT_EQ(listed[i].MasterId, AExpected[i].MasterId) << i;
    }
}

const QString H1 = QStringLiteral("127.0.0.11");
const QString H2 = QStringLiteral("127.0.0.12");

// Two records share a host with different ports and each becomes its own entry. MasterId is the
// record's 1-based position in the reply. New entries start with Ping -1, Timeout 1 and no cvars.
TEST(MasterQuery, ThreeRecordsIntoAnEmptyList)
{
    TFakeUdpServer master(Script({{0, Header + Record(127, 0, 0, 11, 1) + Record(127, 0, 0, 12, 2) +
                                          Record(127, 0, 0, 11, 3) + EndMarker}}));
    TQuakeServerList list;
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    EXPECT_EQ(master.RequestCount(), 1);
    EXPECT_EQ(master.LastRequest(), QByteArray(MasterRequest, MasterRequestSize));
    ExpectListed(list, {{H1, 1, 1}, {H2, 2, 2}, {H1, 3, 3}});
    for (int i = 0; i < 3; ++i) {
        TQuakeServer* server = list.GetServer(i);
        EXPECT_EQ(server->Ping, -1.0);
        EXPECT_EQ(server->Timeout, 1);
        EXPECT_TRUE(server->Cvars.empty());
    }
}

// Numbering continues across datagrams: 1 and 2 in the first, then 3 to 5 in the third.
TEST(MasterQuery, NumbersRunAcrossDatagrams)
{
    TFakeUdpServer master(Script({
        {0, Header + Record(127, 0, 0, 11, 1) + Record(127, 0, 0, 11, 2)},
        {20, "\xFF\xFF\xFF\xFFsomething else"s}, // skipped, and not counted
        {20, Header + Record(127, 0, 0, 11, 3) + Record(127, 0, 0, 11, 4) + Record(127, 0, 0, 11, 5) + EndMarker},
    }));
    TQuakeServerList list;
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    ExpectListed(list, {{H1, 1, 1}, {H1, 2, 2}, {H1, 3, 3}, {H1, 4, 4}, {H1, 5, 5}});
}

TEST(MasterQuery, KnownServerKeepsItsStateAndTakesItsNewNumber)
{
    // The first datagram lists .12 as record 1 and .11 as record 2, and the second lists .12 as
    // record 3. The known .11 entry keeps its slot and fields, and only its MasterId moves from 7
    // to 2. The .12 entry is added once, not twice.
    TFakeUdpServer master(Script({{0, Header + Record(127, 0, 0, 12, 2) + Record(127, 0, 0, 11, 1) + EndMarker},
                                  {10, Header + Record(127, 0, 0, 12, 2) + EndMarker}}));
    TQuakeServerList list;
    TQuakeServer* known = list.GetServer(QStringLiteral("127.0.0.11"), 1, true);
    {
        platform::TWriteLock lock(known->Sync);
        known->Favourite = true;
        known->Password = QStringLiteral("secret");
        known->Ping = 42.0;
        known->Timeout = 0;
        known->Cvars.emplace(QStringLiteral("sv_hostname"), QStringLiteral("Known"));
        known->MasterId = 7;
    }
    list.MasterQuery(Loopback, master.Port());
    // Listed twice, the second server takes the number of its later record.
    ExpectListed(list, {{H1, 1, 2}, {H2, 2, 3}});
    EXPECT_EQ(list.GetServer(0), known);
    EXPECT_TRUE(known->Favourite);
    EXPECT_EQ(known->Password, QStringLiteral("secret"));
    EXPECT_EQ(known->Ping, 42.0);
    EXPECT_EQ(known->Timeout, 0);
    EXPECT_EQ(known->GetCvar(QStringLiteral("sv_hostname")), QStringLiteral("Known"));
}

// The first datagram comes from another port and is dropped. The master's real reply 300 ms later
// is still accepted, so a foreign datagram does not switch to the shorter wait.
TEST(MasterQuery, DatagramsFromOtherSendersAreDiscardedWithoutShorteningTheWait)
{
    TFakeUdpServer master(Script({{0, Header + Record(127, 0, 0, 12, 2) + EndMarker, true},
                                  {300, Header + Record(127, 0, 0, 11, 1) + EndMarker}}));
    TQuakeServerList list;
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    ExpectListed(list, {{H1, 1, 1}});
}

TEST(MasterQuery, LaterDatagramsMustFollowWithinTheShortWait)
{
    // Any datagram from the master, even one of another kind, shortens the wait.
    TFakeUdpServer master(Script({{0, "\xFF\xFF\xFF\xFFprint\nbusy\n"s},
                                  {500, Header + Record(127, 0, 0, 11, 1) + EndMarker}}));
    TQuakeServerList list;
    // The 500 ms gap after the busy message is longer than the short wait, so the query ends with
    // no records and reports failure.
    EXPECT_FALSE(list.MasterQuery(Loopback, master.Port()));
    EXPECT_EQ(list.GetServerCount(), 0);
}

// Impossible addresses are neither listed nor queried, yet keep their place in
// the numbering.
TEST(MasterQuery, ImpossibleAddressesAreSkippedButCounted)
{
    TFakeUdpServer master(Script({{0, Header + Record(127, 0, 0, 11, 1) + Record(0, 0, 0, 0, 27960) +
                                          Record(127, 0, 0, 11, 2) + Record(255, 255, 255, 255, 27960) +
                                          Record(224, 0, 0, 1, 27960) + Record(127, 0, 0, 11, 0) +
                                          Record(239, 1, 2, 3, 27960) + Record(127, 0, 0, 11, 3) + EndMarker}}));
    TQuakeServerList list;
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    // The valid records sit at reply positions 1, 3 and 8 and keep those numbers. Zero host,
    // broadcast, multicast and port 0 are dropped, yet still consume positions 2 and 4 to 7.
    ExpectListed(list, {{H1, 1, 1}, {H1, 2, 3}, {H1, 3, 8}});
}

// 100,000 addresses in 511 full datagrams sent back to back: every one is
// listed once, in the order of the reply. The kernel must hold the burst while
// the records go into the list.
TEST(MasterQuery, HundredThousandAddressesAtFullSpeedAreKeptWhole)
{
    constexpr int Count = 100'000;
    constexpr int PerDatagram = 196;
    // Index i maps to 10.x.y.z from its low 24 bits, so all 100,000 addresses are distinct. Ports
    // cycle through 27960 to 27966.
    auto address = [](int AIndex) { return std::array<int, 4>{10, (AIndex >> 16) & 0xFF, (AIndex >> 8) & 0xFF, AIndex & 0xFF}; };
    std::vector<QByteArray> datagrams;
    // With 196 records each, 510 full datagrams carry 99,960 addresses and the last carries 40
    // plus the end marker, giving 511.
    for (int first = 0; first < Count; first += PerDatagram) {
        std::string datagram = Header;
        for (int i = first; i < std::min(Count, first + PerDatagram); ++i) {
            const auto a = address(i);
            datagram += Record(a[0], a[1], a[2], a[3], 27960 + i % 7);
        }
        if (first + PerDatagram >= Count)
            datagram += EndMarker;
        datagrams.push_back(QByteArray::fromStdString(datagram));
    }
    ASSERT_EQ(datagrams.size(), 511u);
    {
        // The kernel counts about 2.3 KB per datagram of this burst.
        platform::TUdpSocket probe;
        probe.SetReceiveBufferSize(TQuakeServerList::MasterReceiveBufferSize);
        // If the kernel caps the buffer below 2 MiB (2 << 20), the burst would overflow and lose
        // datagrams, so the test is skipped instead of failing.
        if (probe.ReceiveBufferSize() < 2 << 20)
            GTEST_SKIP() << "net.core.rmem_max lets a socket hold only " << probe.ReceiveBufferSize()
                         << " bytes, less than this burst needs";
    }
    // Sends every datagram back to back from the fake server's thread to the requester, with no
    // delay between them.
    TFakeUdpServer master([&](TFakeUdpServer& AMaster, const QByteArray&, const sockaddr_in& AFrom) {
        for (const QByteArray& datagram : datagrams)
            AMaster.SendTo(AFrom, datagram);
    });

    TQuakeServerList list;
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    // Held for the whole check, so the list cannot change while 100,000 entries are compared.
    platform::TReadLock lock(list.Sync);
    ASSERT_EQ(list.Servers.size(), std::size_t(Count));
    int wrong = 0;
    for (int i = 0; i < Count; ++i) {
        const TQuakeServer& server = *list.Servers[std::size_t(i)];
        const auto a = address(i);
        const QString host = QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
        if (server.Host != host || server.Port != 27960 + i % 7 || server.MasterId != i + 1) {
            // Only the first five mismatches are reported; the total is checked after the loop.
            if (++wrong <= 5)
                ADD_FAILURE() << "position " << i << ": " << server.Host.toStdString() << ":" << server.Port << " #"
                              << server.MasterId;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A master that never stops sending fresh addresses: the query ends at its
// limit (without one it would never end) with what had arrived, in order.
TEST(MasterQuery, MasterThatNeverStopsIsCutOffAtTheLimit)
{
    std::atomic<int> sent{0};
    TFakeUdpServer master([&](TFakeUdpServer& AMaster, const QByteArray&, const sockaddr_in& AFrom) {
        // Address bytes come from the low 16 bits of i, and the port rises by one every 65536
        // datagrams, so no two datagrams repeat.
        for (int i = 0; !AMaster.Stopping(); ++i) {
            // Counted before it leaves, so the count is never behind what arrived.
            ++sent;
            AMaster.SendTo(AFrom, QByteArray::fromStdString(Header + Record(10, 1, i >> 8 & 0xFF, i & 0xFF, 1 + i / 65536)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    constexpr int LimitMs = 1500;
    // The constructor argument is the overall query limit in milliseconds.
    TQuakeServerList list(LimitMs);
    EXPECT_TRUE(list.MasterQuery(Loopback, master.Port()));
    const int sentAtReturn = sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The count still rising after the return shows the query ended by its limit, not because the
    // master stopped.
    EXPECT_GT(sent.load(), sentAtReturn) << "the master was still sending";

    const auto listed = Listed(list);
    ASSERT_FALSE(listed.empty());
    // The list cannot hold more than had been sent when MasterQuery returned.
    EXPECT_LE(int(listed.size()), sentAtReturn);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Entries appear in arrival order, and entry i is numbered i + 1.
        EXPECT_EQ(listed[i].Host, QStringLiteral("10.1.%1.%2").arg(i >> 8 & 0xFF).arg(i & 0xFF)) << i;
        EXPECT_EQ(listed[i].MasterId, int(i + 1)) << i;
    }
}

// The silent master makes the first run last MasterFirstWaitMs, with 5 ms allowed for timer slack.
// The second call arrives during that run and is dropped, so the answering master gets no request
// and its callback never fires.
TEST(MasterQueryAsync, SilentMasterEndsAfterTheFirstWaitAndCallsDuringItAreDropped)
{
    TFakeUdpServer silent;
    TFakeUdpServer answering(Script({{0, Header + Record(127, 0, 0, 11, 1) + EndMarker}}));
    TQuakeServerList list;
    int first = 0;
    int second = 0;
    const double start = GetTickCountPrecise();
    double finishedAfter = 0;
    list.MasterQueryAsync(
        [&] {
            EXPECT_TRUE(platform::IsMainThread());
            ++first;
            finishedAfter = GetTickCountPrecise() - start;
        },
        Loopback, silent.Port());
    list.MasterQueryAsync([&] { ++second; }, Loopback, answering.Port());

    PumpUntil([&] { return first != 0; });
    // Pumping a further 150 ms shows no late or duplicate callback arrives.
    Pump(150);
    EXPECT_EQ(first, 1);
    EXPECT_GE(finishedAfter, TQuakeServerList::MasterFirstWaitMs - 5.0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(silent.RequestCount(), 1);
    EXPECT_EQ(answering.RequestCount(), 0);
    EXPECT_EQ(list.GetServerCount(), 0);

    // After the run a new query starts.
    list.MasterQueryAsync([&] { ++second; }, Loopback, answering.Port());
    PumpUntil([&] { return second != 0; });
    EXPECT_EQ(second, 1);
    EXPECT_EQ(list.GetServerCount(), 1);
}

TEST(MasterQueryAsync, DestroyingTheListStopsAMasterThatKeepsSending)
{
    // At 30 ms apart, all 200 datagrams would take about six seconds; destruction comes after
    // three records.
    constexpr int Datagrams = 200;
    std::atomic<int> sent{0};
    TFakeUdpServer master([&](TFakeUdpServer& AMaster, const QByteArray&, const sockaddr_in& AFrom) {
        for (int i = 0; i < Datagrams && !AMaster.Stopping(); ++i) {
            AMaster.SendTo(AFrom, QByteArray::fromStdString(Header + Record(127, 0, 1, i, 1)));
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    auto list = std::make_unique<TQuakeServerList>();
    bool finished = false;
    list->MasterQueryAsync([&] { finished = true; }, Loopback, master.Port());
    PumpUntil([&] { return list->GetServerCount() >= 3; });
    ASSERT_GE(list->GetServerCount(), 3);

    list.reset();
    const int sentAtReturn = sent;
    // Fewer than all datagrams were sent by the time reset returned, so destruction cut the query
    // short.
    EXPECT_LT(sentAtReturn, Datagrams);
    EXPECT_TRUE(finished); // the worker still reports, the application is not ending
}

} // namespace
