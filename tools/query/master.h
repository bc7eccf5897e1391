// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QStringList>

// "master HOST[:PORT] [--threads N] [--json] [FILTER...]": the master query,
// then the bulk refresh of every listed server, then each server that passes
// the filters as "status" prints it.
int RunMaster(const QStringList& AArgs);
