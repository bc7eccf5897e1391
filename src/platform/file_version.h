#pragma once

#include <QString>

// The build number (fourth part of the file version) that the build stamps into
// every executable as an ELF note. AFileName empty means the running program.
// 0 when the file carries no readable stamp: not ELF, truncated, or foreign.
int GetFileBuild(const QString& AFileName);
