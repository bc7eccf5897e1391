#pragma once

#include "platform/canvas.h"

#include <QPalette>

class QPainter;

namespace platform {

// TCanvas over a QPainter whose font the caller has set; system colours come
// from APalette.
class TPainterCanvas : public TCanvas
{
public:
    explicit TPainterCanvas(QPainter& APainter, const QPalette& APalette = QPalette());

    void SetFontColor(TColor AColor) override;
    void SetFontBold(bool ABold) override;
    void SetFontQuality(TFontQuality AQuality) override;
    void TextOut(int AX, int AY, const QString& AText) override;
    int TextWidth(const QString& AText) const override;
    TColor ColorToRGB(TColor AColor) const override;

private:
    QPainter& FPainter;
    QPalette FPalette;
};

} // namespace platform
