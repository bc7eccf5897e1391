// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/default_font.h"

#include <QApplication>

QFont ChooseDefaultFont(const QStringList& AFamilies, const QString& AFallbackFamily)
{
    // Family names are matched ignoring case, so a list entry such as "calibri" still selects
    // Calibri.
    const auto installed = [&](const QString& AFamily) { return AFamilies.contains(AFamily, Qt::CaseInsensitive); };
    // Calibri is one point larger because it runs smaller than the others.
    for (const char* family : {"Calibri", "Carlito"}) {
        if (installed(QLatin1String(family)))
            return QFont(QLatin1String(family), 11);
    }
    if (installed(QStringLiteral("Tahoma")))
        return QFont(QStringLiteral("Tahoma"), 10);
    QFont arial(QStringLiteral("Arial"), 10);
    // Arial stays first in the family list, so the fallback is used only where Arial cannot be
    // resolved; an empty fallback leaves Arial alone.
    if (!installed(QStringLiteral("Arial")) && !AFallbackFamily.isEmpty())
        arial.setFamilies({QStringLiteral("Arial"), AFallbackFamily});
    return arial;
}

QFont CalibriFont(int APixelSize, bool ABold)
{
    QFont font;
    // The application font's families come after Calibri and Carlito, so a system with neither
    // falls back to the default font's family.
    font.setFamilies(QStringList{QStringLiteral("Calibri"), QStringLiteral("Carlito")} + QApplication::font().families());
    // This size is in pixels, while ChooseDefaultFont sets sizes in points.
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}
