// SPDX-License-Identifier: GPL-2.0-or-later
// A server link as the menu entry hands it over: split, its port and host
// checked, its password judged safe or not for the game's command line.
#include "forms/command_line.h"
#include "forms/connect_dialog.h"
#include "fuzz/fuzz_check.h"
#include "uri/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    const TURI uri(link);
    QString problem;
    const std::optional<std::uint16_t> port = LinkPort(link, problem);
    if (port) {
        Require(*port >= 1, "port 0 accepted");
        Require(!uri.Host().isEmpty(), "a link without a host accepted");
        Require(problem.isEmpty(), "a problem reported for an accepted link");
    } else {
        Require(!problem.isEmpty(), "a refused link without a reason");
    }
    if (TFrmConnect::IsSafePassword(uri.Password())) {
        for (const QChar c : uri.Password())
            Require(c != QLatin1Char('"') && c != QLatin1Char(';') && c.category() != QChar::Other_Control,
                    "a password that the game would read as commands passed the check");
    }
    return 0;
}
