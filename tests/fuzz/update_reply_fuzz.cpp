// SPDX-License-Identifier: GPL-2.0-or-later
// The update service's replies over loopback: the input is the whole reply,
// status line, headers and body, to the version check (HEAD) and to a
// download (GET) bounded to a few kilobytes.
#include "fuzz/fuzz_check.h"
#include "support/http_server.h"
#include "update/http_client.h"
#include "update/update.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    constexpr std::int64_t Bound = 4096;
    static QTemporaryDir dir;
    const std::string reply(reinterpret_cast<const char*>(AData), ASize);
    TTestHttpServer server([&](const TTestHttpRequest&, TTestHttpConnection& AConnection) { AConnection.Send(reply); });

    TUpdate update(64, false, server.BaseURL());
    update.GetUpdateInfo();

    const QString file = dir.filePath(QStringLiteral("portolan.tmp"));
    QFile::remove(file);
    QFile target(file);
    Require(target.open(QIODevice::WriteOnly), "cannot create the download file");
    THttpClient http;
    http.MaxBodySize = Bound;
    std::int64_t announced = -2, last = 0;
    http.OnWorkBegin = [&](std::int64_t AMax) { announced = AMax; };
    http.OnWork = [&](std::int64_t ACount) {
        Require(ACount >= last, "the running total shrinks");
        last = ACount;
    };
    const bool ok = http.Get(server.BaseURL() + QStringLiteral("/portolan/update.php"), target);
    target.close();
    const qint64 written = QFileInfo(file).size();
    Require(written <= Bound, "the download passed its bound");
    Require(written == last, "the running total is not what was written");
    if (ok && announced >= 0)
        Require(written == announced, "a completed download differs from its announced size");
    http.ResponseHeader(QStringLiteral("X-Portolan-Version"));
    return 0;
}
