#include "forms/command_line.h"

#include "quake/integer_text.h"
#include "quake/server.h"
#include "uri/uri.h"

namespace {

std::optional<std::uint16_t> PortValue(const QString& AText)
{
    const std::optional<std::int32_t> value = ReadInteger32(AText);
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return std::uint16_t(*value);
}

} // namespace

std::optional<QString> SwitchArgument(const QStringList& AArguments, const QString& ASwitch)
{
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        if (TCaseComparer::Equals(AArguments[i], ASwitch))
            return i + 1 < AArguments.size() ? AArguments[i + 1] : QString();
    }
    return std::nullopt;
}

bool IsSwitchWithoutArgument(const QStringList& AArguments, const QString& ASwitch)
{
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        if (TCaseComparer::Equals(AArguments[i], ASwitch))
            return i + 1 == AArguments.size();
    }
    return false;
}

std::optional<std::uint16_t> LinkPort(const QString& ALink, QString& AProblem)
{
    const TURI uri(ALink);
    if (ALink.isEmpty()) {
        AProblem = QStringLiteral("No server link was given after -url.");
        return std::nullopt;
    }
    if (!ALink.contains(QLatin1String("://"))) {
        AProblem = QStringLiteral("The server link \"%1\" has no \"://\" after its scheme.").arg(ALink);
        return std::nullopt;
    }
    if (uri.Host().isEmpty()) {
        AProblem = QStringLiteral("The server link \"%1\" names no server.").arg(ALink);
        return std::nullopt;
    }
    const std::optional<std::uint16_t> port = PortValue(uri.Port());
    if (!port)
        AProblem = QStringLiteral("The port \"%2\" of the server link \"%1\" is not a number from 1 to 65535.")
                       .arg(ALink, uri.Port());
    return port;
}

std::optional<std::int32_t> QueryThreadCount(const QString& AText)
{
    const std::optional<std::int32_t> value = ReadDecimal32(AText);
    if (!value || *value < 1 || *value > MaxQueryThreads)
        return std::nullopt;
    return value;
}
