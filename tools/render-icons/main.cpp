// SPDX-License-Identifier: GPL-2.0-or-later
// render-icons OUTDIR SIZES SVG...: writes OUTDIR/<name>-<size>.png for each
// SVG file and each of the comma-separated SIZES, drawn as the Linux program
// draws them at run time.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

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
    const QString folder = arguments[1];
    QList<int> sizes;
    for (const QString& size : arguments[2].split(QLatin1Char(','))) {
        bool ok = false;
        const int value = size.toInt(&ok);
        if (!ok || value < 1 || value > 1024) {
            std::fprintf(stderr, "render-icons: bad size '%s'\n", qPrintable(size));
            return 2;
        }
        sizes.append(value);
    }
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        QSvgRenderer renderer(arguments[i]);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "render-icons: cannot read %s\n", qPrintable(arguments[i]));
            return 1;
        }
        const QString name = QFileInfo(arguments[i]).completeBaseName();
        for (const int size : sizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(size);
            if (!image.save(file, "PNG")) {
                std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
