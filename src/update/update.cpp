// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/update.h"

#include "helper/helper.h"
#include "platform/main_thread.h"
#include "platform/regular_file.h"
#include "platform/signature.h"
#include "platform/thread.h"
#include "update/http_client.h"

#include <QFile>

#include <unistd.h>

namespace {

const QLatin1StringView UpdatePath("/portolan/update.php");

// The 32-bit millisecond counter that wraps, as the rate arithmetic expects.
std::uint32_t SystemTickCount()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(GetTickCountPrecise()));
}

// The download goes into a file made new, never through whatever held the name:
// a link planted there would have the download overwrite the file it points to.
bool CreateNewFile(const QString& AName, QFile& AFile)
{
    const int handle = platform::CreateNewFile(AName);
    if (handle < 0)
        return false;
    if (AFile.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(handle);
    return false;
}

} // namespace

QString UpdateServiceURL(bool ASelfUpdate, const QString& AHost, int APort)
{
    if (!ASelfUpdate || AHost.isEmpty())
        return QString();
    QString url = QLatin1StringView("http://") + AHost;
    if (APort != 80)
        url += QLatin1Char(':') + QString::number(APort);
    return url;
}

QString BuiltInUpdateService()
{
    return UpdateServiceURL(PORTOLAN_SELF_UPDATE, QStringLiteral(PORTOLAN_UPDATE_HOST), PORTOLAN_UPDATE_PORT);
}

TUpdate::TUpdate(int AVersion, bool AFirstTime, const QString& ABaseURL)
    : FFirstTime(AFirstTime),
      FClientVersion(AVersion),
      FHTTPUserAgent(QLatin1StringView("Portolan ") + QString::number(AVersion)),
      FBaseURL(ABaseURL.isEmpty() ? BuiltInUpdateService() : ABaseURL),
      FTickCount(&SystemTickCount),
      FMaxDownloadSize(std::int64_t(platform::MaxSignedFileSize))
{
}

TUpdate::~TUpdate()
{
    FDestroying = true;
    platform::RemoveQueued(this);
    FThreadDownload.reset();
    FThread.reset();
}

QString TUpdate::UpdateURL() const
{
    return FBaseURL + UpdatePath;
}

bool TUpdate::GetUpdateInfo()
{
    // A build without a service asks nothing of the network.
    if (FBaseURL.isEmpty())
        return false;
    THttpClient http;
    http.UserAgent = FHTTPUserAgent;
    http.Aborted = [this] { return FDestroying.load(); };
    QString url = UpdateURL();
    if (FFirstTime)
        url += QLatin1StringView("?f=1");
    if (!http.Head(url))
        return false;
    bool ok = false;
    const int version = http.ResponseHeader(QStringLiteral("X-Portolan-Version")).toInt(&ok);
    FUpdateVersion = ok ? version : 0;
    return true;
}

void TUpdate::GetUpdateInfoAsync(const TThreadProcedure& AOnFinish)
{
    if (FThread && !FThread->Finished())
        return;
    FThread.reset();
    FThread = std::make_unique<platform::TThread>([this, AOnFinish](platform::TThread&) {
        platform::NameCurrentThread("GetUpdateInfoAsync");
        GetUpdateInfo();
        Finish(AOnFinish);
    });
    FThread->Start();
}

bool TUpdate::DownloadFile(const QString& AURL, const QString& AFile, const TUpdateProgress& AOnProgress)
{
    FOnProgress = AOnProgress;
    const QString url = AURL.isEmpty() ? UpdateURL() : AURL;
    QFile file;
    if (!CreateNewFile(AFile, file))
        return false;
    THttpClient http;
    http.UserAgent = FHTTPUserAgent;
    http.Aborted = [this] { return FDestroying.load(); };
    if (AOnProgress) {
        http.OnWorkBegin = [this](std::int64_t AMax) { HTTPWorkBegin(AMax); };
        http.OnWork = [this](std::int64_t ACount) { HTTPWork(ACount); };
        http.OnWorkEnd = [this] { HTTPWorkEnd(); };
    }
    http.MaxBodySize = FMaxDownloadSize;
    const bool ok = http.Get(url, file);
    file.close();
    if (http.BodyTooLarge())
        QFile::remove(AFile);
    return ok && file.error() == QFileDevice::NoError;
}

void TUpdate::DownloadFileAsync(const QString& AURL, const QString& AFile, const TUpdateProgress& AOnProgress,
                                const TThreadProcedure& AOnFinish)
{
    if (FThreadDownload && !FThreadDownload->Finished())
        return;
    FThreadDownload.reset();
    FThreadDownload = std::make_unique<platform::TThread>(
        [this, AURL, AFile, AOnProgress, AOnFinish](platform::TThread&) {
            platform::NameCurrentThread("DownloadFileAsync");
            DownloadFile(AURL, AFile, AOnProgress);
            Finish(AOnFinish);
        });
    FThreadDownload->Start();
}

void TUpdate::Finish(const TThreadProcedure& AOnFinish)
{
    // The owner being destroyed, or the program ending, must not see a completion.
    // FDestroying covers both threads: waiting for one serves the other's hand-over.
    if (!AOnFinish || FDestroying || platform::ApplicationTerminated())
        return;
    platform::Synchronize([&] {
        if (!FDestroying && !platform::ApplicationTerminated())
            AOnFinish();
    });
}

void TUpdate::HTTPWorkBegin(std::int64_t AWorkCountMax)
{
    FBPS = 0;
    FByteCur = 0;
    FByteLast = 0;
    FByteMax = AWorkCountMax;
    FTickStart = FTickCount();
    FTickLast = FTickStart;
}

void TUpdate::HTTPWork(std::int64_t AWorkCount)
{
    FByteCur = AWorkCount;
    QueueProgress();
}

void TUpdate::HTTPWorkEnd()
{
    if (FByteMax <= 0)
        FByteMax = FByteCur.load();
    QueueProgress();
}

void TUpdate::QueueProgress()
{
    auto report = [this] { DoProgress(); };
    if (platform::TThread* thread = platform::TThread::Current())
        thread->Queue(std::move(report));
    else
        platform::Queue(std::move(report), this);
}

void TUpdate::DoProgress()
{
    if (FDestroying)
        return;
    const std::int64_t cur = FByteCur;
    const std::uint32_t t = FTickCount();
    const std::uint32_t d = t - FTickLast;
    const std::uint32_t sinceStart = t - FTickStart;
    double sample = FBPS;
    if (d >= 500) {
        sample = double(cur - FByteLast) / d * 1000;
        FByteLast = cur;
        FTickLast = t;
    } else if (d > 0 && sinceStart < 100) {
        sample = double(cur) / sinceStart * 1000;
    }
    FBPS = FBPS > 0 ? (FBPS + sample) * 0.5 : sample;
    if (FOnProgress)
        FOnProgress(this, cur, FByteMax, FBPS);
}
