// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

struct TServerAddress
{
    QString Host;
    std::uint16_t Port = 0;
};

// Reads "HOST[:PORT]" as given on a command line. Empty when the host is empty
// or the port is not a decimal number in 1-65535.
std::optional<TServerAddress> ParseServerAddress(QStringView AText, std::uint16_t ADefaultPort);
