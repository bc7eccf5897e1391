// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/command_line.h"

#include "forms/left_to_right.h"
#include "quake/integer_text.h"
#include "quake/server.h"
#include "uri/uri.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>

// Set by src/forms/CMakeLists.txt.
#if !defined(PORTOLAN_MASTER_PORT) || !defined(PORTOLAN_VERSION)
#error "PORTOLAN_MASTER_PORT and PORTOLAN_VERSION must be defined by the build"
#endif

namespace {

std::optional<std::uint16_t> PortValue(const QString& AText)
{
    const std::optional<std::int32_t> value = ReadInteger32(AText);
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return std::uint16_t(*value);
}

// A DNS name or an IPv4 address: what the game can connect to. An "@" of the
// password, a port, commands or characters that reorder the text around them
// are no part of one.
bool IsHostName(const QString& AHost)
{
    return !AHost.isEmpty() && std::all_of(AHost.begin(), AHost.end(), [](QChar AChar) {
        const char16_t c = AChar.unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'.';
    });
}

// Where a link's user name and password may stand, whatever else it holds:
// from after the scheme's "//" (or its ":") to the last "@".
struct TSecretRange
{
    qsizetype Start = 0;
    qsizetype End = 0;
};

TSecretRange SecretRange(const QString& ALink)
{
    const qsizetype colon = ALink.indexOf(QLatin1Char(':'));
    qsizetype start = 0;
    if (colon >= 0)
        start = ALink.mid(colon, 3) == QLatin1String("://") ? colon + 3 : colon + 1;
    const qsizetype at = ALink.lastIndexOf(QLatin1Char('@'));
    return at > start ? TSecretRange{start, at} : TSecretRange{start, start};
}

const QString Masked = QStringLiteral("********");

// AText as a refusal may quote it: control and format characters, which
// would break or reorder the sentence, made visible.
QString Displayed(QString AText)
{
    for (QChar& c : AText) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    }
    return AText;
}

// ALink as a refusal may quote it, without its user part and password.
QString DisplayLink(const QString& ALink)
{
    const TSecretRange secret = SecretRange(ALink);
    QString text = ALink;
    if (secret.End > secret.Start)
        text.replace(secret.Start, secret.End - secret.Start, Masked);
    return LeftToRight(Displayed(text));
}

// The port of ALink as a refusal may quote it. The port ends the server part,
// which a "/" or "?" in a password can cut short; then it is the password's.
QString DisplayPort(const QString& ALink, const QString& APort)
{
    const qsizetype start = ALink.indexOf(QLatin1String("://")) + 3;
    qsizetype end = ALink.size();
    for (QChar delimiter : {QLatin1Char('?'), QLatin1Char('/')}) {
        const qsizetype at = ALink.indexOf(delimiter, start);
        if (at >= 0 && at < end)
            end = at;
    }
    return end - APort.size() < SecretRange(ALink).End ? Masked : Displayed(PercentDecoded(APort));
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

QString PercentDecoded(const QString& AText)
{
    const auto hexAt = [&AText](qsizetype AIndex) {
        if (AIndex >= AText.size())
            return false;
        const char16_t c = AText[AIndex].unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    const auto isEscape = [&](qsizetype AIndex) {
        return AText[AIndex] == QLatin1Char('%') && hexAt(AIndex + 1) && hexAt(AIndex + 2);
    };
    QString result;
    result.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        if (!isEscape(i)) {
            result += AText[i++];
            continue;
        }
        // A character of several bytes is written as consecutive escapes,
        // so each run is one piece of UTF-8.
        QByteArray bytes;
        for (; i < AText.size() && isEscape(i); i += 3)
            bytes += char(AText.mid(i + 1, 2).toUInt(nullptr, 16));
        // A leading byte-order mark is a character of the text like any other.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString piece = decoder.decode(bytes);
        if (decoder.hasError())
            return AText;
        result += piece;
    }
    return result;
}

std::optional<TServerLink> ReadServerLink(const QString& ALink, QString& AProblem)
{
    const TURI uri(ALink);
    const QString shown = DisplayLink(ALink);
    if (ALink.isEmpty()) {
        AProblem = QCoreApplication::translate("CommandLine", "No server link was given after -url.");
        return std::nullopt;
    }
    if (!ALink.contains(QLatin1String("://"))) {
        AProblem = QCoreApplication::translate("CommandLine", "The server link \"%1\" has no \"://\" after its scheme.")
                       .arg(shown);
        return std::nullopt;
    }
    // Browsers and chat programs percent-encode what they find in a link.
    TServerLink link{PercentDecoded(uri.Host()), 0, PercentDecoded(uri.Password())};
    if (link.Host.isEmpty()) {
        AProblem = QCoreApplication::translate("CommandLine", "The server link \"%1\" names no server.").arg(shown);
        return std::nullopt;
    }
    if (!IsHostName(link.Host)) {
        AProblem = QCoreApplication::translate("CommandLine",
                                               "The host of the server link \"%1\" is not a host name or an IPv4 "
                                               "address: only letters, digits, \"-\" and \".\" may stand there.")
                       .arg(shown);
        return std::nullopt;
    }
    const std::optional<std::uint16_t> value = PortValue(PercentDecoded(uri.Port()));
    if (!value) {
        AProblem = QCoreApplication::translate("CommandLine",
                                               "The port \"%2\" of the server link \"%1\" is not a number from 1 to 65535.")
                       .arg(shown, DisplayPort(ALink, uri.Port()));
        return std::nullopt;
    }
    link.Port = *value;
    return link;
}

std::optional<std::int32_t> QueryThreadCount(const QString& AText)
{
    const std::optional<std::int32_t> value = ReadDecimal32(AText);
    if (!value || *value < 1 || *value > MaxQueryThreads)
        return std::nullopt;
    return value;
}

TInformation InformationRequest(const QStringList& AArguments)
{
    const QString valued[] = {QStringLiteral("-url"), QStringLiteral("-master"), QStringLiteral("-threads")};
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& argument = AArguments[i];
        if (TCaseComparer::Equals(argument, QStringLiteral("--help")))
            return TInformation::Help;
        if (TCaseComparer::Equals(argument, QStringLiteral("--version")))
            return TInformation::Version;
        if (std::any_of(std::begin(valued), std::end(valued),
                        [&](const QString& ASwitch) { return TCaseComparer::Equals(argument, ASwitch); }))
            ++i;
    }
    return TInformation::None;
}

QString UsageText()
{
    return QCoreApplication::translate(
               "CommandLine",
               "Usage: portolan [-master HOST[:PORT]] [-threads N]\n"
               "       portolan -url LINK\n"
               "\n"
               "Browses the game servers that a master server lists, and joins them.\n"
               "\n"
               "  -master HOST[:PORT]  ask this master server (port %1 unless given) for this run\n"
               "  -threads N           refresh on N workers (1 to %2) for this run\n"
               "  -url LINK            join the server of a portolan:// link, then exit\n"
               "  --help               print this help and exit\n"
               "  --version            print the version and exit\n"
               "\n"
               "Switches are recognised in any letter case; other arguments are ignored.\n")
        .arg(PORTOLAN_MASTER_PORT)
        .arg(MaxQueryThreads);
}

QString VersionText()
{
    return QStringLiteral("portolan " PORTOLAN_VERSION "\n");
}
