// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class QFile;

// One HTTP exchange on libcurl with what the update client needs: HEAD, GET
// into a file, a user agent, response headers by name and three work events.
// Failures (no connection, a status outside 2xx, a time-out, an abort) give False.
class THttpClient
{
public:
    // Polled while a transfer runs; True ends it at once as a failure.
    using TAbortCheck = std::function<bool()>;

    THttpClient();
    ~THttpClient();

    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    QString UserAgent;
    TAbortCheck Aborted;
    // Work events of the reply body, on the calling thread. Begin gets the
    // announced size (-1 when not announced), Work the running total.
    std::function<void(std::int64_t AWorkCountMax)> OnWorkBegin;
    std::function<void(std::int64_t AWorkCount)> OnWork;
    std::function<void()> OnWorkEnd;
    // A body that grows past this many bytes ends the GET as a failure; what
    // was written stays within it. Negative: no bound.
    std::int64_t MaxBodySize = -1;

    bool Head(const QString& AURL);
    bool Get(const QString& AURL, QFile& ATarget);

    // A header of the last reply; names compare without regard to case.
    QString ResponseHeader(const QString& AName) const;
    // True when the last GET failed for passing MaxBodySize, announced or sent.
    bool BodyTooLarge() const { return FBodyTooLarge; }

private:
    struct TTransfer;
    bool Perform(const QString& AURL, QFile* ATarget);

    std::map<QString, QString> FHeaders; // keys in lower case
    bool FBodyTooLarge = false;
};
