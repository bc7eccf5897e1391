// SPDX-License-Identifier: GPL-2.0-or-later
// Preloaded into a benchmark to measure the workers without their binding to
// the first processor: the same program, its binding call answered "done"
// without binding anything.
#include <pthread.h>
#include <sched.h>

extern "C" int pthread_setaffinity_np(pthread_t, size_t, const cpu_set_t*)
{
    return 0;
}
