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

// The port of a server link, when the link names a host and its port text
// converts to 1 to 65535; otherwise AProblem says what is wrong with ALink.
std::optional<std::uint16_t> LinkPort(const QString& ALink, QString& AProblem);

// The most bulk-refresh workers that -threads may ask for.
constexpr std::int32_t MaxQueryThreads = 1024;

// The worker count of a -threads switch: a decimal number from 1 to
// MaxQueryThreads; nothing for any other text.
std::optional<std::int32_t> QueryThreadCount(const QString& AText);
