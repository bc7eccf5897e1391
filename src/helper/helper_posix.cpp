// SPDX-License-Identifier: GPL-2.0-or-later
// The Linux stand-ins of the Windows services behind helper.h.
#include "helper/helper.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

bool IsDirectoryWritable(const QString& AFolder)
{
    QString path = AFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("chk.tmp");
    // O_EXCL stands in for create-new; removing it at once for delete-on-close.
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails when the file exists, so a chk.tmp already in the folder makes this report
    // false.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(native.constData());
    return true;
}

QString GetSpecialFolder(int AFolder, bool ACreate)
{
    // Only the local application-data identifier is served; every other one gives an empty path.
    if (AFolder != CSIDL_LOCAL_APPDATA)
        return {};
    // Qt's per-user generic data folder, such as ~/.local/share on Linux.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (ACreate && !path.isEmpty())
        QDir().mkpath(path);
    return path;
}

double GetTickCountPrecise()
{
    using namespace std::chrono;
    // steady_clock never goes back, so differences of two calls are usable as elapsed time; its
    // origin carries no meaning.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int Sign(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

int CompareNatural(const QString& A, const QString& B)
{
    qsizetype i = 0, j = 0;
    int zerosTieBreak = 0; // fewer leading zeros first, only when all else is equal
    while (i < A.size() && j < B.size()) {
        // Two runs of digits compare by value: leading zeros are skipped, a longer remaining run
        // is larger, and runs of equal length compare digit by digit.
        if (IsDigit(A[i]) && IsDigit(B[j])) {
            qsizetype zi = i, zj = j;
            while (zi < A.size() && A[zi] == QLatin1Char('0'))
                ++zi;
            while (zj < B.size() && B[zj] == QLatin1Char('0'))
                ++zj;
            qsizetype ei = zi, ej = zj;
            while (ei < A.size() && IsDigit(A[ei]))
                ++ei;
            while (ej < B.size() && IsDigit(B[ej]))
                ++ej;
            // Example: "a9" against "a10" compares runs of length 1 and 2 and returns -1.
            if (ei - zi != ej - zj)
                return Sign((ei - zi) - (ej - zj));
            for (qsizetype k = 0; k < ei - zi; ++k) {
                if (A[zi + k] != B[zj + k])
                    return A[zi + k] < B[zj + k] ? -1 : 1;
            }
            // Only the first difference in leading zeros is kept: "a01" against "a1" records +1,
            // which is returned only if nothing else differs.
            if (zerosTieBreak == 0)
                zerosTieBreak = Sign((zi - i) - (zj - j));
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare case-folded code unit by code unit, so "B" and "b" are equal
        // here.
        const QChar ca = A[i].toCaseFolded();
        const QChar cb = B[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" before "abc".
    if (i < A.size() || j < B.size())
        return i < A.size() ? 1 : -1;
    return zerosTieBreak;
}

QString FormatByteSize(std::int64_t ASize)
{
    // Negative sizes also take this branch: 1023 gives "1023 bytes".
    if (ASize < 1024)
        return QStringLiteral("%1 bytes").arg(ASize);
    static const char* const units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(ASize) / 1024.0;
    int unit = 0;
    // GB is the largest unit, so 5 TiB shows as "5120 GB".
    while (value >= 1024.0 && unit < 2) {
        value /= 1024.0;
        ++unit;
    }
    // Three significant digits, cut rather than rounded, as the shell does.
    int decimals = value < 10.0 ? 2 : (value < 100.0 ? 1 : 0);
    double scale = decimals == 2 ? 100.0 : (decimals == 1 ? 10.0 : 1.0);
    // Truncated, not rounded: 2047 bytes is about 1.999 KB, which becomes "1.99 KB" instead of
    // "2.00 KB".
    const double cut = static_cast<double>(static_cast<std::int64_t>(value * scale)) / scale;
    return QStringLiteral("%1 %2").arg(cut, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}
