#pragma once
// Vertical gradient backgrounds of title panels and dialogs, from Windows
// colour values (0x00BBGGRR: red in the low byte).
#include <QColor>
#include <QImage>

#include <cstdint>

class QWidget;

QColor ColorRefToQColor(uint32_t colorRef);

// A 16-pixel-wide picture as high as asked: each channel runs linearly, in
// 16.16 fixed point, from the top colour in the first row to the bottom colour
// in the last.
QImage VerticalGradientImage(uint32_t topColorRef, uint32_t bottomColorRef, int height);

// Paints the gradient, stretched, behind the widget's own drawing, and again
// after every resize. Calling it again replaces the colours.
void PaintVerticalGradient(QWidget* w, uint32_t topColorRef, uint32_t bottomColorRef);
