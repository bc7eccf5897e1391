// SPDX-License-Identifier: GPL-2.0-or-later
#include "forms/image_render.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap Render(const QString& AFileName, int ASize)
{
    QSvgRenderer renderer(AFileName);
    if (!renderer.isValid())
        return {};
    // The drawing is scaled to fill the whole square, whatever its own aspect ratio, over a
    // cleared transparent background.
    QImage image(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // The painter must end before the image is converted, so that every stroke is in it.
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap RenderIcon(const QString& AName, int ASize)
{
    return Render(QStringLiteral(":/icons/") + AName + QStringLiteral(".svg"), ASize);
}

QPixmap RenderApplicationIcon(int ASize)
{
    return Render(QStringLiteral(":/portolan.svg"), ASize);
}
