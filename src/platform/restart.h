// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace platform {

// Starts AExecutable on its own, without arguments and without a shell, then
// ends this process at once with status 0: nothing else of the shut-down runs.
[[noreturn]] void RestartAs(const QString& AExecutable);

} // namespace platform
