// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The argument after the first occurrence of ASwitch (ASCII letters compared
// without case); an empty text when the switch is the last argument, nothing
// when it is absent.
std::optional<QString> SwitchArgument(const QStringList& AArguments, const QString& ASwitch);

// True when the first occurrence of ASwitch is the last argument.
bool IsSwitchWithoutArgument(const QStringList& AArguments, const QString& ASwitch);

// AText with every run of percent-escapes ("%" and two hex digits) read as
// UTF-8. A "%" without two hex digits stays as it is; when a run is not
// UTF-8, nothing of AText is decoded.
QString PercentDecoded(const QString& AText);

// What link mode joins: the parts of a server link, percent-decoded.
struct TServerLink
{
    QString Host;
    std::uint16_t Port = 0;
    QString Password;
};

// The server of ALink, when the link names a DNS name or IPv4 address and its
// port converts to 1 to 65535, both after decoding; otherwise AProblem says
// what is wrong with ALink, quoting it without its user part and password.
// The password is not judged.
std::optional<TServerLink> ReadServerLink(const QString& ALink, QString& AProblem);

// The most bulk-refresh workers that -threads may ask for.
constexpr std::int32_t MaxQueryThreads = 1024;

// What the command line asks to be printed instead of starting the program.
enum class TInformation { None, Help, Version };

// The first --help or --version among AArguments (ASCII letters compared
// without case), leaving out the values of -url, -master and -threads.
TInformation InformationRequest(const QStringList& AArguments);
// The switches, as --help prints them.
QString UsageText();
// The program's name and version, as --version prints them.
QString VersionText();

// The worker count of a -threads switch: a decimal number from 1 to
// MaxQueryThreads; nothing for any other text.
std::optional<std::int32_t> QueryThreadCount(const QString& AText);
