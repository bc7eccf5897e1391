// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

enum class TStartResult { Started, NoProgram, NotFound, NotExecutable, Failed };

struct TStartOutcome
{
    TStartResult Result = TStartResult::Failed;
    // With Failed, the system's reason.
    QString Reason;
};

// Starts AProgram detached, without a shell, in AWorkingDirectory, and says
// whether it runs: a path that names no executable file is refused before
// anything is started.
TStartOutcome StartProgram(const QString& AProgram, const QStringList& AArguments, const QString& AWorkingDirectory);

} // namespace platform
