// SPDX-License-Identifier: GPL-2.0-or-later
// render-icons OUTDIR SIZES SVG...: writes OUTDIR/<name>-<size>.png for each
// SVG file and each of the comma-separated SIZES, drawn as the Linux program
// draws them at run time.
// render-icons --ico FILE SIZES SVG: writes one icon file holding the SVG at
// each size, for the Windows program's resources.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <QtEndian>

#include <cstdio>

namespace {

QImage Draw(QSvgRenderer& ARenderer, int ASize)
{
    QImage image(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ARenderer.render(&painter);
    painter.end();
    return image;
}

void Append16(QByteArray& AData, quint16 AValue)
{
    char bytes[2];
    qToLittleEndian(AValue, bytes);
    AData.append(bytes, 2);
}

void Append32(QByteArray& AData, quint32 AValue)
{
    char bytes[4];
    qToLittleEndian(AValue, bytes);
    AData.append(bytes, 4);
}

// An icon file whose images are PNG streams, which Windows reads since Vista:
// a directory of 6 bytes, one entry of 16 bytes per image, then the images.
bool WriteIcon(const QString& AFile, QSvgRenderer& ARenderer, const QList<int>& ASizes)
{
    QList<QByteArray> images;
    for (const int size : ASizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (size > 256 || !buffer.open(QIODevice::WriteOnly) || !Draw(ARenderer, size).save(&buffer, "PNG"))
            return false;
        images.append(png);
    }
    QByteArray data;
    Append16(data, 0);
    Append16(data, 1);
    Append16(data, static_cast<quint16>(images.size()));
    quint32 offset = static_cast<quint32>(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = ASizes[i];
        // A size of 256 is written as 0.
        data.append(static_cast<char>(size & 0xFF));
        data.append(static_cast<char>(size & 0xFF));
        data.append(2, '\0'); // no palette, reserved
        Append16(data, 1);     // colour planes
        Append16(data, 32);    // bits per pixel
        Append32(data, static_cast<quint32>(images[i].size()));
        Append32(data, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        data.append(image);
    QFile file(AFile);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char* argv[])
{
    // No display is needed to draw into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: render-icons OUTDIR SIZES SVG...\n");
        return 2;
    }
    const bool icon = arguments[1] == QLatin1String("--ico");
    if (icon && arguments.size() != 5) {
        std::fprintf(stderr, "usage: render-icons --ico FILE SIZES SVG\n");
        return 2;
    }
    const QString folder = arguments[icon ? 2 : 1];
    QList<int> sizes;
    for (const QString& size : arguments[icon ? 3 : 2].split(QLatin1Char(','))) {
        bool ok = false;
        const int value = size.toInt(&ok);
        if (!ok || value < 1 || value > 1024) {
            std::fprintf(stderr, "render-icons: bad size '%s'\n", qPrintable(size));
            return 2;
        }
        sizes.append(value);
    }
    if (icon) {
        QSvgRenderer renderer(arguments[4]);
        if (!renderer.isValid() || !WriteIcon(folder, renderer, sizes)) {
            std::fprintf(stderr, "render-icons: cannot make %s from %s\n", qPrintable(folder), qPrintable(arguments[4]));
            return 1;
        }
        return 0;
    }
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        QSvgRenderer renderer(arguments[i]);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "render-icons: cannot read %s\n", qPrintable(arguments[i]));
            return 1;
        }
        const QString name = QFileInfo(arguments[i]).completeBaseName();
        for (const int size : sizes) {
            const QImage image = Draw(renderer, size);
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(size);
            if (!image.save(file, "PNG")) {
                std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
