// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/start_program.h"

namespace platform {

// The platform's own start of AExecutable, an absolute path already known to
// name an executable file.
TStartOutcome StartExecutable(const QString& AExecutable, const QString& AParameters,
                              const QString& AWorkingDirectory);

} // namespace platform
