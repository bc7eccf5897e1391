// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file read from disk; what it accepts must write back the same.
#include "forms/settings_file.h"
#include "fuzz/fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>

// Each input is written to the settings file, read, and if accepted, written back and read again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    // A single folder serves the whole run; Truncate keeps an earlier input's bytes out of the
    // next file.
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.dat"));
    {
        QFile out(file);
        Require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        out.write(reinterpret_cast<const char*>(AData), qint64(ASize));
    }
    const QString untouched = QStringLiteral("untouched");
    // The sentinel catches a refused read that still wrote into path.
    QString path = untouched;
    if (!ReadSettingsFile(file, path)) {
        Require(path == untouched, "a refused file changed the path");
        return 0;
    }
    Require(WriteSettingsFile(file, path), "cannot write back what was read");
    QString again;
    // Reading back what was written must give the same path.
    Require(ReadSettingsFile(file, again) && again == path, "the path does not survive writing it back");
    return 0;
}
