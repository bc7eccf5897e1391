// SPDX-License-Identifier: GPL-2.0-or-later
// The build number in a Windows program's version resource, read from bytes
// that came from outside: any bytes end in a number of 16 bits, and a cut of
// the bytes never reads a number where the whole read none.
#include "fuzz/fuzz_check.h"
#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    const int build = PeImageBuild(bytes);
    Require(build >= 0 && build <= 0xFFFF, "a build number outside 16 bits");
    if (build == 0 && ASize > 0)
        Require(PeImageBuild(bytes.first(bytes.size() / 2)) == 0, "half of the bytes carry a number the whole do not");
    return 0;
}
