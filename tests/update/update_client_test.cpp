// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/update.h"

#include "platform/main_thread.h"
#include "support/http_server.h"
#include "support/pump.h"
#include "update/stamp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

// Sets the download's bound: the real one is too large for a test to reach.
struct TUpdateTestAccess
{
    // Writes the private bound directly, so a test can hit the limit with a few hundred kilobytes.
    static void SetMaxDownloadSize(TUpdate& AUpdate, std::int64_t ASize) { AUpdate.FMaxDownloadSize = ASize; }
};

namespace {

using stamp_fixture::ReadFile;
using THeaders = std::vector<std::pair<std::string, std::string>>;

// The server's reply, changed by the test between requests.
class TReplyBox
{
public:
    // The server handler reads the reply on the server's thread while the test changes it, so both
    // sides take the lock.
    void Set(std::string AReply)
    {
        std::lock_guard guard(FLock);
        FReply = std::move(AReply);
    }
    std::string Get() const
    {
        std::lock_guard guard(FLock);
        return FReply;
    }

private:
    // mutable so that the const Get can lock it.
    mutable std::mutex FLock;
    std::string FReply;
};

// Holds a server handler until the test opens it.
class TGate
{
public:
    void Open()
    {
        std::lock_guard guard(FLock);
        FOpen = true;
        FChanged.notify_all();
    }
    // The wait is rechecked every 10 ms, so a connection that is stopping ends it even if the gate
    // never opens; the result tells the handler whether to send.
    bool Wait(const TTestHttpConnection& AConnection)
    {
        std::unique_lock guard(FLock);
        while (!FOpen && !AConnection.Stopping())
            FChanged.wait_for(guard, 10ms);
        return FOpen;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FOpen = false;
};

std::string VersionReply(const std::string& AVersion)
{
    return TTestHttpServer::Reply(200, {{"X-Portolan-Version", AVersion}});
}

// A xorshift32 generator with a fixed seed gives the same bytes every run and no repeating
// pattern, so a misplaced or repeated piece breaks the byte comparisons.
QByteArray Body(int ASize)
{
    QByteArray body(ASize, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : body) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return body;
}

// Self-update off (the distribution package) or no host (the default build):
// no service, so nothing is ever asked.
TEST(UpdateCheck, ServiceOnlyWithSelfUpdateAndAHost)
{
    struct TServiceCase
    {
        bool SelfUpdate;
        const char* Host;
        int Port;
        const char* URL;
    };
    // An empty host gives no URL whatever the port, port 80 is left out of the URL while any other
    // port is written, and with self-update off no URL comes back even with a host.
    const TServiceCase cases[] = {
        {true, "updates.example.org", 80, "http://updates.example.org"},
        {true, "127.0.0.1", 8080, "http://127.0.0.1:8080"},
        {true, "", 80, ""},
        {true, "", 8080, ""},
        {false, "updates.example.org", 80, ""},
    };
    for (const TServiceCase& c : cases) {
        SCOPED_TRACE(c.Host);
        EXPECT_EQ(UpdateServiceURL(c.SelfUpdate, QString::fromLatin1(c.Host), c.Port), QLatin1String(c.URL))
            << c.SelfUpdate << " " << c.Port;
    }
}

TEST(UpdateCheck, HeadRequestWithFirstRunQueryAndUserAgent)
{
    TTestHttpServer server([](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(VersionReply("65"));
    });
    // A first-run check adds "?f=1" to the target; before any check UpdateVersion is 0.
    for (bool firstTime : {true, false}) {
        TUpdate update(64, firstTime, server.BaseURL());
        EXPECT_EQ(update.UpdateVersion(), 0);
        EXPECT_TRUE(update.GetUpdateInfo());
        EXPECT_EQ(update.UpdateVersion(), 65);
        EXPECT_EQ(update.ClientVersion(), 64);
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "HEAD");
    EXPECT_EQ(requests[0].Target, "/portolan/update.php?f=1");
    EXPECT_EQ(requests[1].Method, "HEAD");
    EXPECT_EQ(requests[1].Target, "/portolan/update.php");
    // The user agent carries the client version: "Portolan 64".
    for (const auto& r : requests)
        EXPECT_EQ(r.Header("user-agent"), "Portolan 64");
}

TEST(UpdateCheck, VersionHeaderReadAsInteger)
{
    TReplyBox reply;
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(reply.Get());
    });
    const struct
    {
        const char* Name;
        THeaders Headers;
        int Expected;
    } cases[] = {
        {"number", {{"X-Portolan-Version", "70"}}, 70},
        {"name in lower case", {{"x-portolan-version", "71"}}, 71},
        {"blanks around", {{"X-Portolan-Version", "  72  "}}, 72},
        {"missing", {}, 0},
        {"missing among others", {{"X-Portolan-Build", "73"}}, 0},
        {"empty", {{"X-Portolan-Version", ""}}, 0},
        {"not a number", {{"X-Portolan-Version", "abc"}}, 0},
        {"trailing text", {{"X-Portolan-Version", "74a"}}, 0},
        {"fraction", {{"X-Portolan-Version", "75.5"}}, 0},
        {"beyond 32 bits", {{"X-Portolan-Version", "99999999999"}}, 0},
    };
    // One object serves every case, and each case first sets 65, so an expected 0 shows that an
    // unreadable header resets the version rather than keeping 65.
    TUpdate update(64, false, server.BaseURL());
    for (const auto& c : cases) {
        reply.Set(VersionReply("65"));
        ASSERT_TRUE(update.GetUpdateInfo()) << c.Name;
        reply.Set(TTestHttpServer::Reply(200, c.Headers));
        // A 200 reply counts as success even when its version header is missing or cannot be read.
        EXPECT_TRUE(update.GetUpdateInfo()) << c.Name;
        EXPECT_EQ(update.UpdateVersion(), c.Expected) << c.Name;
    }
}

TEST(UpdateCheck, FailureKeepsTheVersion)
{
    TReplyBox reply;
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(reply.Get());
    });
    TUpdate update(64, false, server.BaseURL());
    reply.Set(VersionReply("65"));
    ASSERT_TRUE(update.GetUpdateInfo());

    // Each reply here must return false and keep the earlier 65; the 302 carries 99 but is not
    // followed and not read.
    const std::pair<const char*, std::string> cases[] = {
        {"not found", TTestHttpServer::Reply(404, {{"X-Portolan-Version", "99"}})},
        {"server error", TTestHttpServer::Reply(500, {{"X-Portolan-Version", "99"}})},
        {"redirect not followed", TTestHttpServer::Reply(302, {{"Location", "/elsewhere"}, {"X-Portolan-Version", "99"}})},
        {"closed without reply", std::string()},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n"},
    };
    for (const auto& [name, text] : cases) {
        reply.Set(text);
        EXPECT_FALSE(update.GetUpdateInfo()) << name;
        EXPECT_EQ(update.UpdateVersion(), 65) << name;
    }
    // After StopListening the connection is refused, which must also keep the version.
    server.StopListening();
    EXPECT_FALSE(update.GetUpdateInfo()) << "connection refused";
    EXPECT_EQ(update.UpdateVersion(), 65);
}

TEST(UpdateCheck, AsyncCompletionOnTheMainThreadAndBusyRequestDropped)
{
    TGate gate;
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        if (gate.Wait(AConnection))
            AConnection.Send(VersionReply("65"));
    });
    TUpdate update(64, true, server.BaseURL());
    int first = 0, second = 0, seenVersion = -1;
    bool onMainThread = false;
    update.GetUpdateInfoAsync([&] {
        ++first;
        onMainThread = platform::IsMainThread();
        seenVersion = update.UpdateVersion();
    });
    // The second call is made only after the first request has reached the server, so the first
    // check is surely still running.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    // A call while a check runs is dropped: its completion never runs and it makes no request.
    update.GetUpdateInfoAsync([&] { ++second; });
    Pump(100);
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return first == 1; }));
    // The extra pump gives a wrongly queued second completion the chance to run before the counts
    // are checked.
    Pump(100);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(seenVersion, 65);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(UpdateCheck, NoCompletionOnceTheApplicationTerminates)
{
    TTestHttpServer server([](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(VersionReply("65"));
    });
    TUpdate update(64, false, server.BaseURL());
    int finished = 0;
    // While the application counts as terminated, the check still runs and sets the version, but
    // its completion must not run.
    platform::SetApplicationTerminated(true);
    update.GetUpdateInfoAsync([&] { ++finished; });
    const bool checked = PumpUntil([&] { return update.UpdateVersion() == 65; });
    Pump(100);
    // The flag is cleared before the ASSERT, so that a failure cannot leave it set for the later
    // check or other tests.
    platform::SetApplicationTerminated(false);
    ASSERT_TRUE(checked);
    EXPECT_EQ(finished, 0);

    update.GetUpdateInfoAsync([&] { ++finished; });
    EXPECT_TRUE(PumpUntil([&] { return finished == 1; })) << "a later check completes again";
}

// The three ways an HTTP body can end: by Content-Length, by closing the connection, or by a
// zero-size chunk.
enum class TBodyEnd { Length, Close, Chunked };

struct TReport
{
    std::int64_t Cur, Max;
    double BPS;
    TUpdate* Sender;
    bool OnMainThread;
};

// Sends the body in pieces so that the download reports several times; with
// AHalfway, holds the second half back until the gate opens.
void SendBody(TTestHttpConnection& AConnection, const QByteArray& ABody, TBodyEnd AEnd, TGate* AHalfway = nullptr)
{
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (AEnd == TBodyEnd::Length)
        head += "Content-Length: " + std::to_string(ABody.size()) + "\r\n";
    if (AEnd == TBodyEnd::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    if (!AConnection.Send(head + "\r\n"))
        return;
    constexpr int Piece = 8192;
    for (qsizetype at = 0; at < ABody.size(); at += Piece) {
        // The hold falls at a multiple of Piece: for 200,000 bytes that is 200000 / 8192 = 24,
        // then 24 / 2 = 12, then 12 × 8192 = 98,304 bytes sent before the hold, which is no more
        // than half.
        if (AHalfway && at == ABody.size() / Piece / 2 * Piece && !AHalfway->Wait(AConnection))
            return;
        const std::string piece = ABody.mid(at, Piece).toStdString();
        char size[16];
        // A chunk starts with its size in hex on a line of its own.
        std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        const std::string data = AEnd == TBodyEnd::Chunked ? size + piece + "\r\n" : piece;
        if (!AConnection.Send(data))
            return;
        // The pause between pieces makes the client see separate reads, so it reports several
        // times.
        std::this_thread::sleep_for(1ms);
    }
    // A zero-size chunk ends a chunked body.
    if (AEnd == TBodyEnd::Chunked)
        AConnection.Send("0\r\n\r\n");
}

// A report reads the counters when it runs, not when it was queued: one queued
// before the end may run after it and show the final size. The transfer is
// held halfway, so the reports that ran by then show what was known then.
TEST(UpdateDownload, BodyIntoFileWithProgressReports)
{
    const QByteArray body = Body(200'000);
    QTemporaryDir dir;
    for (TBodyEnd end : {TBodyEnd::Length, TBodyEnd::Close, TBodyEnd::Chunked}) {
        SCOPED_TRACE(int(end));
        TGate halfway;
        TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
            SendBody(AConnection, body, end, &halfway);
        });
        const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
        TUpdate update(64, true, server.BaseURL());
        std::vector<TReport> reports;
        size_t reportsAtFinish = 0;
        bool finished = false;
        update.DownloadFileAsync(
            QString(), file,
            [&](TUpdate* ASender, std::int64_t ACur, std::int64_t AMax, double ABPS) {
                reports.push_back({ACur, AMax, ABPS, ASender, platform::IsMainThread()});
            },
            [&] {
                finished = true;
                reportsAtFinish = reports.size();
            });
        ASSERT_TRUE(PumpUntil([&] { return !reports.empty(); }));
        const size_t heldReports = reports.size();
        for (size_t i = 0; i < heldReports; ++i) {
            EXPECT_GT(reports[i].Cur, 0) << "report " << i;
            // While the transfer is held at most 98,304 bytes have arrived, so no report can show
            // more than half the body.
            EXPECT_LE(reports[i].Cur, body.size() / 2) << "report " << i;
            if (end == TBodyEnd::Length) {
                EXPECT_EQ(reports[i].Max, body.size()) << "report " << i;
            } else {
                // Without Content-Length the size is unknown, and a report then shows a Max of
                // zero or less.
                EXPECT_LE(reports[i].Max, 0) << "report " << i;
            }
        }
        halfway.Open();
        ASSERT_TRUE(PumpUntil([&] { return finished; }));

        EXPECT_EQ(ReadFile(file), body);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Method, "GET");
        EXPECT_EQ(requests[0].Target, "/portolan/update.php");
        EXPECT_EQ(requests[0].Header("user-agent"), "Portolan 64");

        ASSERT_GT(reports.size(), heldReports);
        // No report may run after the completion.
        EXPECT_EQ(reportsAtFinish, reports.size()) << "the completion runs after the last report";
        bool sizeShown = false;
        for (size_t i = 0; i < reports.size(); ++i) {
            const TReport& r = reports[i];
            EXPECT_EQ(r.Sender, &update);
            EXPECT_TRUE(r.OnMainThread);
            EXPECT_GE(r.BPS, 0.0);
            EXPECT_LE(r.Cur, body.size());
            if (i > 0) {
                EXPECT_GE(r.Cur, reports[i - 1].Cur);
            }
            // With an unknown size a report that runs after the end may show the final size; once
            // a size is shown, no later report may drop it.
            if (end == TBodyEnd::Length || r.Max > 0) {
                EXPECT_EQ(r.Max, body.size()) << "report " << i;
                sizeShown = true;
            } else {
                EXPECT_FALSE(sizeShown) << "report " << i << " lost the size";
            }
        }
        EXPECT_EQ(reports.back().Cur, body.size());
        EXPECT_EQ(reports.back().Max, body.size());
    }
}

TEST(UpdateDownload, GivenURLReplacesTheFileWithoutReports)
{
    const QByteArray body = Body(1000);
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(TTestHttpServer::Reply(200, {}, body.toStdString()));
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("next"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old 50,000-byte file is longer than the 1,000-byte body, so the comparison fails if
        // the download writes over the old bytes and leaves their tail.
        old.write(Body(50'000));
    }
    TUpdate update(64, true, server.BaseURL());
    // A URL given explicitly replaces the default update path, and a null handler means no
    // reports.
    EXPECT_TRUE(update.DownloadFile(server.BaseURL() + QStringLiteral("/files/next"), file, nullptr));
    EXPECT_EQ(ReadFile(file), body);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Target, "/files/next");
    // With no handler given, CheckSynchronize is expected to find nothing to run.
    EXPECT_FALSE(platform::CheckSynchronize(50)) << "no report without a handler";
}

TEST(UpdateDownload, Failures)
{
    TReplyBox reply;
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(reply.Get());
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
    TUpdate update(64, false, server.BaseURL());
    // A handler attaches the work events, so the failures run with them.
    auto progress = [](TUpdate*, std::int64_t, std::int64_t, double) {};

    reply.Set(TTestHttpServer::Reply(404, {}, "no such build"));
    // A 404 fails the download and leaves an empty file: the error page is never written as the
    // download.
    EXPECT_FALSE(update.DownloadFile(QString(), file, progress));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(ReadFile(file).isEmpty()) << "an error page is not the download";

    // The reply announces 5000 bytes but sends only 9; the download fails and keeps the 9 bytes
    // that arrived.
    reply.Set(TTestHttpServer::Reply(200, {{"Content-Length", "5000"}}, "only part", false));
    EXPECT_FALSE(update.DownloadFile(QString(), file, progress)) << "cut short";
    EXPECT_EQ(ReadFile(file), QByteArray("only part"));

    const size_t requests = server.Requests().size();
    // When the file's folder does not exist, the download fails without sending a request.
    EXPECT_FALSE(update.DownloadFile(QString(), dir.filePath(QStringLiteral("missing/portolan.tmp")), progress));
    EXPECT_EQ(server.Requests().size(), requests) << "no request without a file";

    server.StopListening();
    EXPECT_FALSE(update.DownloadFile(QString(), file, progress)) << "connection refused";
}

// A service that never ends its body (anyone on the plain-HTTP path can be
// one) must not fill the disk: the download stops at the bound and its file goes.
TEST(UpdateDownload, BodyPastTheBoundFailsAndLeavesNoFile)
{
    constexpr std::int64_t Bound = 300'000;
    enum class TMode { Close, Chunked, AnnouncedPastBound, ExactlyBound };
    const struct
    {
        const char* Name;
        TMode Mode;
    } cases[] = {
        {"endless, ends with the connection", TMode::Close},
        {"endless, chunked", TMode::Chunked},
        {"announced one byte past the bound", TMode::AnnouncedPastBound},
        {"exactly the bound", TMode::ExactlyBound},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
    const QByteArray piece = Body(1 << 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<bool> clientLeft{false};
        TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
            if (c.Mode == TMode::ExactlyBound) {
                // A body of exactly the bound, with its length announced, must be accepted in
                // full.
                SendBody(AConnection, Body(int(Bound)), TBodyEnd::Length);
                return;
            }
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (c.Mode == TMode::Chunked)
                head += "Transfer-Encoding: chunked\r\n";
            if (c.Mode == TMode::AnnouncedPastBound)
                head += "Content-Length: " + std::to_string(Bound + 1) + "\r\n";
            // The chunk size line is the piece size in hex: 16,384 bytes is "4000".
            const std::string chunkSize = QByteArray::number(piece.size(), 16).toStdString() + "\r\n";
            const std::string data =
                c.Mode == TMode::Chunked ? chunkSize + piece.toStdString() + "\r\n" : piece.toStdString();
            if (!AConnection.Send(head + "\r\n"))
                return;
            // The server sends until a send fails; clientLeft is true only if that failure came
            // from the client closing, not from the server stopping.
            while (AConnection.Send(data)) {
            }
            clientLeft = !AConnection.Stopping();
        });
        TUpdate update(64, false, server.BaseURL());
        TUpdateTestAccess::SetMaxDownloadSize(update, Bound);
        std::int64_t mostReported = 0;
        const bool ok = update.DownloadFile(QString(), file, [&](TUpdate*, std::int64_t ACur, std::int64_t, double) {
            mostReported = std::max(mostReported, ACur);
        });
        // The pump runs the queued reports before mostReported is checked.
        Pump(50);
        if (c.Mode == TMode::ExactlyBound) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(QFileInfo(file).size(), Bound);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(QFileInfo::exists(file)) << "the partial download stays";
        EXPECT_LE(mostReported, Bound);
        if (c.Mode != TMode::AnnouncedPastBound) {
            // A report above Bound minus one piece shows the stop came at the bound and not early;
            // an announced length past the bound can be refused from the header alone, so that
            // case has no lower limit.
            EXPECT_GT(mostReported, Bound - piece.size()) << "stopped well before the bound";
        }
        EXPECT_TRUE(PumpUntil([&] { return clientLeft.load(); })) << "the transfer goes on";
    }
}

// Whatever is planted at the file's name is replaced by a new file, never
// written through, whether or not the transfer succeeds.
TEST(UpdateDownload, PlantedNameIsReplacedNotWrittenThrough)
{
    const QByteArray body = Body(1000);
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        AConnection.Send(TTestHttpServer::Reply(200, {}, body.toStdString()));
    });
    QTemporaryDir dir, outside;
    const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
    const QString precious = outside.filePath(QStringLiteral("precious"));
    const QByteArray preciousText = Body(3000);
    // Both plants point at a file outside the folder; writing through either one would change
    // precious.
    const std::pair<const char*, std::function<bool()>> plants[] = {
        {"symbolic link", [&] { return QFile::link(precious, file); }},
        {"hard link", [&] {
             std::error_code error;
             std::filesystem::create_hard_link(precious.toStdWString(), file.toStdWString(), error);
             return !error;
         }},
    };
    TUpdate update(64, false, server.BaseURL());
    // The second round stops the server, so the planted name must be replaced even when the
    // transfer fails and returns false.
    for (bool reachable : {true, false}) {
        if (!reachable)
            server.StopListening();
        for (const auto& [name, plant] : plants) {
            SCOPED_TRACE(std::string(name) + (reachable ? ", served" : ", refused"));
            QFile::remove(file);
            ASSERT_TRUE(stamp_fixture::WriteFile(precious, preciousText));
            if (!plant()) {
                ADD_FAILURE() << "cannot plant";
                continue;
            }
            EXPECT_EQ(update.DownloadFile(QString(), file, nullptr), reachable);
            EXPECT_EQ(ReadFile(precious), preciousText);
            EXPECT_FALSE(QFileInfo(file).isSymLink());
            if (reachable) {
                EXPECT_EQ(ReadFile(file), body);
            }
        }
    }

    QFile::remove(file);
    // A folder in the way makes the download fail, and the folder's contents stay.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
    EXPECT_FALSE(update.DownloadFile(QString(), file, nullptr)) << "a folder in the way";
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("/inside")));
}

TEST(UpdateDownload, SecondRequestWhileRunningChangesNothing)
{
    TGate gate;
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        // The headers are sent at once and the four body bytes wait for the gate, so the first
        // download keeps running.
        if (AConnection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n") && gate.Wait(AConnection))
            AConnection.Send("next");
    });
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first")), second = dir.filePath(QStringLiteral("second"));
    TUpdate update(64, false, server.BaseURL());
    bool firstDone = false, secondDone = false;
    int secondReports = 0;
    update.DownloadFileAsync(QString(), first, nullptr, [&] { firstDone = true; });
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));

    // Started while the first download runs, this request must not create its file, report or
    // complete.
    update.DownloadFileAsync(QString(), second, [&](TUpdate*, std::int64_t, std::int64_t, double) { ++secondReports; },
                             [&] { secondDone = true; });
    Pump(100);
    EXPECT_FALSE(QFile::exists(second));
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return firstDone; }));
    Pump(100);
    EXPECT_EQ(ReadFile(first), QByteArray("next"));
    EXPECT_FALSE(secondDone);
    EXPECT_EQ(secondReports, 0);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The server sends a byte every 20 ms without end: only an aborted transfer
// lets destruction return, and it must leave the queued reports unrun.
TEST(UpdateDownload, DestructionAbortsAndDropsQueuedReports)
{
    std::atomic<bool> clientLeft{false};
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        // With 100,000,000 bytes announced and one byte sent every 20 ms, the body never ends
        // within the test, so only an abort can stop it.
        if (!AConnection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n"))
            return;
        while (AConnection.Send("x"))
            std::this_thread::sleep_for(20ms);
        clientLeft = !AConnection.Stopping();
    });
    QTemporaryDir dir;
    auto update = std::make_unique<TUpdate>(64, false, server.BaseURL());
    int reports = 0, reportsDuringDestruction = 0;
    bool destroying = false, finished = false;
    update->DownloadFileAsync(
        QString(), dir.filePath(QStringLiteral("portolan.tmp")),
        [&](TUpdate*, std::int64_t, std::int64_t, double) {
            ++reports;
            if (destroying)
                ++reportsDuringDestruction;
        },
        [&] { finished = true; });
    ASSERT_TRUE(PumpUntil([&] { return reports >= 3; }));
    // Sleeping without pumping lets reports queue for the main thread without running them.
    std::this_thread::sleep_for(100ms); // let reports queue up unrun

    // The flag counts any report that runs during destruction or afterwards, up to the checks
    // below.
    destroying = true;
    update.reset();
    Pump(100);
    EXPECT_EQ(reportsDuringDestruction, 0);
    EXPECT_FALSE(finished);
    // The server must see the client close, which shows the transfer was aborted.
    EXPECT_TRUE(PumpUntil([&] { return clientLeft.load(); }));
}

TEST(UpdateCheck, DestructionDuringCheckDropsTheCompletion)
{
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) {
        // The header line never ends, so the check can end only when destruction aborts it.
        if (!AConnection.Send("HTTP/1.1 200 OK\r\nX-Pad: "))
            return;
        while (AConnection.Send("a"))
            std::this_thread::sleep_for(20ms);
    });
    auto update = std::make_unique<TUpdate>(64, false, server.BaseURL());
    bool finished = false;
    update->GetUpdateInfoAsync([&] { finished = true; });
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    update.reset();
    Pump(100);
    EXPECT_FALSE(finished);
}

// A check that ends while destruction waits for an endless download hands its
// completion over during that wait; the completion must not run either.
TEST(UpdateCheck, DestructionWaitingForTheDownloadDropsTheCheckCompletion)
{
    TGate gate;
    std::atomic<bool> replied{false};
    TTestHttpServer server([&](const TTestHttpRequest& ARequest, TTestHttpConnection& AConnection) {
        if (ARequest.Method == "HEAD") {
            if (gate.Wait(AConnection))
                replied = AConnection.Send(VersionReply("65"));
            return;
        }
        if (!AConnection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n"))
            return;
        while (AConnection.Send("x"))
            std::this_thread::sleep_for(20ms);
    });
    QTemporaryDir dir;
    auto update = std::make_unique<TUpdate>(64, false, server.BaseURL());
    bool checked = false, downloaded = false;
    update->DownloadFileAsync(QString(), dir.filePath(QStringLiteral("portolan.tmp")), nullptr,
                              [&] { downloaded = true; });
    update->GetUpdateInfoAsync([&] { checked = true; });
    // Both the endless download and the held check are in flight before the gate opens.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }));

    // Without pumping, the check thread stays blocked in its hand-over until
    // destruction serves it.
    gate.Open();
    // The wait is for the server's send to succeed, up to about two seconds, without pumping.
    for (int i = 0; i < 2000 && !replied; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(replied.load());
    // The extra 200 ms lets the check thread reach its hand-over before destruction starts.
    std::this_thread::sleep_for(200ms);
    update.reset();
    Pump(100);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(downloaded);
}

} // namespace
