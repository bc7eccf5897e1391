// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/image_render.h"

#include <QImage>

#include <initializer_list>

namespace {

// The drawing made for ASize, or else the next larger one scaled down (the
// build draws only the sizes that the program asks for).
QPixmap Load(const QString& ABase, std::initializer_list<int> ASizes, int ASize)
{
    for (const int size : ASizes) {
        if (size < ASize)
            continue;
        QImage image(ABase + QString::number(size) + QStringLiteral(".png"));
        if (image.isNull())
            return {};
        if (size != ASize)
            image = image.scaled(ASize, ASize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(image);
    }
    return {};
}

} // namespace

QPixmap RenderIcon(const QString& AName, int ASize)
{
    return Load(QStringLiteral(":/icons/") + AName + QLatin1Char('-'), {16, 32}, ASize);
}

QPixmap RenderApplicationIcon(int ASize)
{
    return Load(QStringLiteral(":/portolan-"), {16, 32, 48, 64, 128, 256}, ASize);
}
