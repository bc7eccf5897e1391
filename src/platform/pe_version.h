// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArrayView>

// The build number (fourth part of the file version) in the version resource
// of a Windows program's bytes; 0 when the bytes carry none or are not such a
// program. Every offset in the bytes is checked, and the time is linear in
// their size. Plain C++, so that it is fuzzed on Linux too.
int PeImageBuild(QByteArrayView AImage);
