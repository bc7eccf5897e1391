// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/canvas.h"

#include <QFont>
#include <QPalette>
#include <QPixmap>

class QPainter;

namespace platform {

// A canvas that also takes a font and draws pictures: what an owner-drawn
// list cell needs besides coloured text.
class TListCanvas : public TCanvas
{
public:
    virtual void SetFont(const QFont& AFont) = 0;
    // Draws APixmap with its top-left corner at (AX, AY).
    virtual void Draw(int AX, int AY, const QPixmap& APixmap) = 0;
};

// TListCanvas over a QPainter; system colours come from APalette.
class TPainterCanvas : public TListCanvas
{
public:
    explicit TPainterCanvas(QPainter& APainter, const QPalette& APalette = QPalette());

    void SetFontColor(TColor AColor) override;
    void SetFontBold(bool ABold) override;
    void SetFontQuality(TFontQuality AQuality) override;
    void TextOut(int AX, int AY, const QString& AText) override;
    int TextWidth(const QString& AText) const override;
    TColor ColorToRGB(TColor AColor) const override;
    void SetFont(const QFont& AFont) override;
    void Draw(int AX, int AY, const QPixmap& APixmap) override;

private:
    QPainter& FPainter;
    QPalette FPalette;
};

} // namespace platform
