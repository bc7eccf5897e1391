// SPDX-License-Identifier: GPL-2.0-or-later
#include "quake/address.h"

std::optional<TServerAddress> ParseServerAddress(QStringView AText, std::uint16_t ADefaultPort)
{
    TServerAddress address;
    // Splits at the last colon. Any colon left in the host rejects the text, so a bare IPv6
    // address fails.
    const qsizetype colon = AText.lastIndexOf(QLatin1Char(':'));
    address.Host = (colon < 0 ? AText : AText.first(colon)).toString();
    address.Port = ADefaultPort;
    if (address.Host.isEmpty() || address.Host.contains(QLatin1Char(':')))
        return std::nullopt;
    if (colon >= 0) {
        const QStringView port = AText.sliced(colon + 1);
        // Checking for at most five digits before summing keeps the value from overflowing.
        // "65536" passes the length test but fails the range test, "080" reads as 80, and a
        // trailing colon with no port is rejected.
        if (port.isEmpty() || port.size() > 5)
            return std::nullopt;
        unsigned value = 0;
        for (QChar c : port) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
        }
        if (value < 1 || value > 65535)
            return std::nullopt;
        address.Port = static_cast<std::uint16_t>(value);
    }
    return address;
}
