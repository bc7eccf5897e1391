// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/default_font.h"

QFont ChooseDefaultFont(const QStringList& AFamilies)
{
    const auto installed = [&](const char* AFamily) {
        return AFamilies.contains(QLatin1String(AFamily), Qt::CaseInsensitive);
    };
    // Calibri is one point larger because it runs smaller than the others.
    if (installed("Calibri"))
        return QFont(QStringLiteral("Calibri"), 11);
    if (installed("Carlito"))
        return QFont(QStringLiteral("Carlito"), 11);
    if (installed("Tahoma"))
        return QFont(QStringLiteral("Tahoma"), 10);
    return QFont(QStringLiteral("Arial"), 10);
}

QFont CalibriFont(int APixelSize, bool ABold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}
