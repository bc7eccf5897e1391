// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/painter_canvas.h"

#include <QFontMetrics>
#include <QPainter>

namespace platform {

// Keeps references to the painter and the palette, so the painter must outlive the canvas; each
// setting below goes straight to the painter.
TPainterCanvas::TPainterCanvas(QPainter& APainter, const QPalette& APalette) : FPainter(APainter), FPalette(APalette) {}

void TPainterCanvas::SetFontColor(TColor AColor)
{
    // Resolves the colour first, so a palette colour and a plain RGB value both arrive here as
    // three 8-bit channels.
    const TColor rgb = ColorToRGB(AColor);
    FPainter.setPen(QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)));
}

void TPainterCanvas::SetFontBold(bool ABold)
{
    QFont font = FPainter.font();
    // Leaves the painter's font alone when the weight already matches, so no new font is set for
    // nothing.
    if (font.bold() == ABold)
        return;
    font.setBold(ABold);
    FPainter.setFont(font);
}

void TPainterCanvas::SetFontQuality(TFontQuality AQuality)
{
    // Qt has no ClearType natural quality; plain anti-aliasing is its nearest.
    const QFont::StyleStrategy strategy =
        AQuality == TFontQuality::ClearTypeNatural ? QFont::PreferAntialias : QFont::PreferDefault;
    QFont font = FPainter.font();
    // As for bold, the font is replaced only when the strategy actually changes.
    if (font.styleStrategy() == strategy)
        return;
    font.setStyleStrategy(strategy);
    FPainter.setFont(font);
}

// The ascent is taken from the painter's current font, so a font or weight set before this call
// moves the text down by its own ascent.
void TPainterCanvas::TextOut(int AX, int AY, const QString& AText)
{
    // QPainter places text by its baseline, the canvas by its top-left corner.
    FPainter.drawText(AX, AY + QFontMetrics(FPainter.font()).ascent(), AText);
}

int TPainterCanvas::TextWidth(const QString& AText) const
{
    return QFontMetrics(FPainter.font()).horizontalAdvance(AText);
}

// Colours that IsSystemColor rejects keep only their low 24 bits; of the others, clBtnShadow takes
// the palette's Dark colour and every other one takes WindowText.
TColor TPainterCanvas::ColorToRGB(TColor AColor) const
{
    if (!IsSystemColor(AColor))
        return AColor & 0xFFFFFF;
    const QColor color = FPalette.color(AColor == clBtnShadow ? QPalette::Dark : QPalette::WindowText);
    return RGBColor(color.red(), color.green(), color.blue());
}

void TPainterCanvas::SetFont(const QFont& AFont)
{
    FPainter.setFont(AFont);
}

void TPainterCanvas::Draw(int AX, int AY, const QPixmap& APixmap)
{
    FPainter.drawPixmap(AX, AY, APixmap);
}

} // namespace platform
