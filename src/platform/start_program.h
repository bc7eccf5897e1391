// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace platform {

enum class TStartResult { Started, NoProgram, NotFound, NotExecutable, Failed };

struct TStartOutcome
{
    TStartResult Result = TStartResult::Failed;
    // With Failed, the system's reason.
    QString Reason;
};

// Starts AProgram detached, without a shell, with the parameter text
// AParameters in AWorkingDirectory, and says whether it runs: a path that
// names no executable file is refused before anything is started. Windows
// hands the text to the program as its command line's tail; elsewhere it is
// split into arguments at blanks outside double quotes.
TStartOutcome StartProgram(const QString& AProgram, const QString& AParameters, const QString& AWorkingDirectory);

} // namespace platform
