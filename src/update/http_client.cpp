// SPDX-License-Identifier: GPL-2.0-or-later
#include "update/http_client.h"

#include <QFile>

#include <curl/curl.h>

#include <mutex>

namespace {

// Waits between checks of the abort request, so destruction is never held up long.
constexpr int AbortPollMs = 50;
// A server that does not accept within this time is treated as unreachable.
constexpr long ConnectTimeoutMs = 10'000;
// A transfer that moves less than one byte per second for this long has stalled.
constexpr long LowSpeedLimit = 1;
constexpr long LowSpeedTimeS = 30;

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct THttpClient::TTransfer
{
    THttpClient* Client = nullptr;
    CURL* Easy = nullptr;
    QFile* Target = nullptr;
    bool HeadersDone = false;
    bool Success = false; // the final reply has a 2xx status
    bool WorkBegun = false;
    std::int64_t ContentLength = -1;
    bool Chunked = false;
    std::int64_t Received = 0;

    static size_t Header(char* AData, size_t ASize, size_t ACount, void* AUser)
    {
        auto* t = static_cast<TTransfer*>(AUser);
        const size_t length = ASize * ACount;
        const QString line = QString::fromLatin1(AData, qsizetype(length)).trimmed();
        if (line.startsWith(QLatin1StringView("HTTP/"))) {
            // A new reply starts (after an interim 1xx): forget the earlier one.
            t->Client->FHeaders.clear();
            t->ContentLength = -1;
            t->Chunked = false;
            t->HeadersDone = false;
        } else if (line.isEmpty()) {
            long code = 0;
            curl_easy_getinfo(t->Easy, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200) {
                t->HeadersDone = true;
                t->Success = code < 300;
                // An announced size past the bound fails before any byte is written.
                if (t->Success && t->Target && !t->Chunked && t->PastLimit(t->ContentLength))
                    return 0;
                if (t->Success && t->Target)
                    t->BeginWork();
            }
        } else if (const qsizetype colon = line.indexOf(QLatin1Char(':')); colon > 0) {
            const QString name = line.left(colon).trimmed().toLower();
            const QString value = line.mid(colon + 1).trimmed();
            t->Client->FHeaders.try_emplace(name, value);
            if (name == QLatin1StringView("content-length")) {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                t->ContentLength = ok && n >= 0 ? n : -1;
            } else if (name == QLatin1StringView("transfer-encoding")) {
                t->Chunked = value.contains(QLatin1StringView("chunked"), Qt::CaseInsensitive);
            }
        }
        return length;
    }

    static size_t Write(char* AData, size_t ASize, size_t ACount, void* AUser)
    {
        auto* t = static_cast<TTransfer*>(AUser);
        const size_t length = ASize * ACount;
        // A body only goes into the file when it is the reply asked for.
        if (!t->Target || !t->HeadersDone || !t->Success)
            return 0;
        if (t->PastLimit(t->Received + std::int64_t(length)))
            return 0;
        if (t->Target->write(AData, qint64(length)) != qint64(length))
            return 0;
        t->Received += qint64(length);
        if (t->Client->OnWork)
            t->Client->OnWork(t->Received);
        return length;
    }

    bool PastLimit(std::int64_t ASize)
    {
        const std::int64_t limit = Client->MaxBodySize;
        if (limit < 0 || ASize <= limit)
            return false;
        Client->FBodyTooLarge = true;
        return true;
    }

    void BeginWork()
    {
        WorkBegun = true;
        if (Client->OnWorkBegin)
            Client->OnWorkBegin(Chunked ? -1 : ContentLength);
    }
};

THttpClient::THttpClient()
{
    InitCurl();
}

THttpClient::~THttpClient() = default;

bool THttpClient::Head(const QString& AURL)
{
    return Perform(AURL, nullptr);
}

bool THttpClient::Get(const QString& AURL, QFile& ATarget)
{
    return Perform(AURL, &ATarget);
}

QString THttpClient::ResponseHeader(const QString& AName) const
{
    const auto it = FHeaders.find(AName.toLower());
    return it == FHeaders.end() ? QString() : it->second;
}

bool THttpClient::Perform(const QString& AURL, QFile* ATarget)
{
    FHeaders.clear();
    FBodyTooLarge = false;
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    TTransfer transfer;
    transfer.Client = this;
    transfer.Easy = easy;
    transfer.Target = ATarget;

    const QByteArray url = AURL.toUtf8();
    const QByteArray agent = UserAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // No proxy from the environment: the program reads no environment variable.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // An abandoned transfer leaves a slow name lookup's thread behind instead of joining it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, LowSpeedLimit);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, LowSpeedTimeS);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TTransfer::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TTransfer::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (!ATarget)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);

    // The multi interface lets the transfer be abandoned between polls instead
    // of only when libcurl next calls back.
    CURLM* multi = curl_multi_init();
    bool ok = multi && curl_multi_add_handle(multi, easy) == CURLM_OK;
    bool finished = false;
    while (ok) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            ok = false;
            break;
        }
        if (running == 0) {
            finished = true;
            break;
        }
        if (Aborted && Aborted()) {
            ok = false;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, AbortPollMs, nullptr) != CURLM_OK)
            ok = false;
    }
    if (finished) {
        int pending = 0;
        ok = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                ok = message->data.result == CURLE_OK;
        }
        ok = ok && transfer.HeadersDone && transfer.Success;
    }
    if (multi) {
        curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(multi);
    }
    curl_easy_cleanup(easy);

    if (transfer.WorkBegun && OnWorkEnd)
        OnWorkEnd();
    return ok;
}
