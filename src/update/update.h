// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class TThread;
}

class TUpdate;

using TThreadProcedure = std::function<void()>;
// Progress of a download: bytes so far, the announced total (0 or negative
// while not announced) and the smoothed rate in bytes per second.
using TUpdateProgress = std::function<void(TUpdate* Sender, std::int64_t Cur, std::int64_t Max, double BPS)>;

// Base URL (scheme, host and port) of an update service; empty when
// self-update is off or no host is set, which means no update check at all.
QString UpdateServiceURL(bool ASelfUpdate, const QString& AHost, int APort);
// The service that this build was configured with, by the same rule.
QString BuiltInUpdateService();

// Client of the update service: asks for the latest build with a HEAD request
// and downloads it into a file, blocking or on a thread of its own.
class TUpdate
{
public:
    // ABaseURL is scheme, host and port; empty means the service set at build time.
    TUpdate(int AVersion, bool AFirstTime, const QString& ABaseURL = QString());
    // Aborts running transfers, waits for the threads and drops their
    // completions and queued progress reports.
    // Never delete it inside its own completion (defer, e.g. deleteLater): it would wait for that thread.
    ~TUpdate();

    TUpdate(const TUpdate&) = delete;
    TUpdate& operator=(const TUpdate&) = delete;

    int ClientVersion() const { return FClientVersion; }
    int UpdateVersion() const { return FUpdateVersion.load(); }
    QString UpdateURL() const;

    bool GetUpdateInfo();
    void GetUpdateInfoAsync(const TThreadProcedure& AOnFinish);
    // A download that grows past the largest file the swap accepts fails and
    // its file is deleted: a hostile service could otherwise fill the disk.
    bool DownloadFile(const QString& AURL, const QString& AFile, const TUpdateProgress& AOnProgress);
    void DownloadFileAsync(const QString& AURL, const QString& AFile, const TUpdateProgress& AOnProgress,
                           const TThreadProcedure& AOnFinish);

private:
    friend struct TUpdateTestAccess;

    void HTTPWorkBegin(std::int64_t AWorkCountMax);
    void HTTPWork(std::int64_t AWorkCount);
    void HTTPWorkEnd();
    void QueueProgress();
    void DoProgress();
    void Finish(const TThreadProcedure& AOnFinish);

    bool FFirstTime;
    int FClientVersion;
    std::atomic<int> FUpdateVersion{0};
    QString FHTTPUserAgent;
    std::unique_ptr<platform::TThread> FThread;
    std::unique_ptr<platform::TThread> FThreadDownload;
    // Written by the download thread, read whole by the main thread.
    std::atomic<std::int64_t> FByteCur{0};
    std::int64_t FByteLast = 0;
    std::atomic<std::int64_t> FByteMax{0};
    std::uint32_t FTickStart = 0;
    std::uint32_t FTickLast = 0;
    double FBPS = 0;
    TUpdateProgress FOnProgress;

    QString FBaseURL;
    std::atomic<bool> FDestroying{false};
    std::function<std::uint32_t()> FTickCount; // the 32-bit millisecond counter
    std::int64_t FMaxDownloadSize;
};
