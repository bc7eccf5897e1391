// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

inline constexpr int ExitUsage = 2;

// One line on stderr: what is wrong and the short usage; gives the exit code.
int UsageError(const QString& AMessage);
// The commands, options, filters and examples on stdout; gives the exit code.
int PrintHelp();

bool IsHelpOption(const QString& AArg);
