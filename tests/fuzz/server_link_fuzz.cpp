// SPDX-License-Identifier: GPL-2.0-or-later
// A server link as the menu entry hands it over: split, decoded, its port and
// host checked, its password judged safe or not for the game's command line.
#include "forms/command_line.h"
#include "forms/connect_dialog.h"
#include "fuzz/fuzz_check.h"
#include "uri/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    const TURI uri(link);
    QString problem;
    const std::optional<TServerLink> server = ReadServerLink(link, problem);
    if (server) {
        Require(server->Port >= 1, "port 0 accepted");
        Require(!server->Host.isEmpty(), "a link without a host accepted");
        for (const QChar c : server->Host)
            Require((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('.'),
                    "a host that is no DNS name or IPv4 address accepted");
        Require(problem.isEmpty(), "a problem reported for an accepted link");
    } else {
        Require(!problem.isEmpty(), "a refused link without a reason");
    }
    // Decoding never grows a text, and a text without escapes stays as it is.
    const QString decoded = PercentDecoded(uri.Password());
    Require(decoded.size() <= uri.Password().size(), "decoding grew the text");
    if (!uri.Password().contains(QLatin1Char('%')))
        Require(decoded == uri.Password(), "a text without escapes changed");
    if (TFrmConnect::IsSafePassword(decoded)) {
        for (const QChar c : decoded)
            Require(c != QLatin1Char('"') && c != QLatin1Char(';') && c.category() != QChar::Other_Control,
                    "a password that the game would read as commands passed the check");
    }
    return 0;
}
