#include "htmlview/HtmlBoxes.h"

QFont TFontSpec::ToQFont() const {
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

QColor TFontSpec::ToQColor() const {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TContent::~TContent() { delete control.data(); }

TDiv::~TDiv() {
    // Words and child boxes first: their controls live on this box's panel.
    children.Clear();
    contents.Clear();
    delete control.data();
}
