/*
 * Draws a scrolling text log on a white pixmap the size of the widget. AddLines scrolls the pixmap
 * up and draws the new lines at the bottom, and paintEvent only copies the pixmap to the screen.
 * Prepare, which runs on Clear and on every resize, builds a fresh blank pixmap, so earlier lines
 * are lost.
 */
#include "window/BusyImage.h"

#include <QPainter>

TBusyImage::TBusyImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BusyImage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBusyImage::Prepare() {
    bitmap_ = QPixmap(std::max(1, width()), std::max(1, height()));
    bitmap_.fill(Qt::white);
    // If the sample text's bounding height is not positive, the font height is used instead,
    // because AddLines divides by this value.
    lineHeight_ = fontMetrics().boundingRect(QStringLiteral("\",")).height();
    if (lineHeight_ <= 0) lineHeight_ = fontMetrics().height();
}

void TBusyImage::Clear() {
    Prepare();
    update();
}

void TBusyImage::AddLine(const QString& text) { AddLines({text}); }

void TBusyImage::AddLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    if (bitmap_.isNull() || bitmap_.size() != size()) Prepare();
    const int w = bitmap_.width(), h = bitmap_.height();
    // One scroll for the whole batch: scrolling a large picture once per line
    // cost a core when the window was maximised.
    const int fit = std::max(1, h / lineHeight_ + 1);
    const qsizetype first = std::max<qsizetype>(0, lines.size() - fit);
    const int shift = int(lines.size() - first) * lineHeight_;
    // When shift reaches h, every old line goes anyway, so there is no scroll and the whole
    // picture is cleared. In the example above, drawing starts at y=-20.
    if (shift < h) bitmap_.scroll(0, -shift, bitmap_.rect());
    QPainter p(&bitmap_);
    p.fillRect(0, std::max(0, h - shift), w, std::min(shift, h), Qt::white);
    p.setFont(font());
    p.setPen(QColor(0x30, 0x30, 0x30));
    int y = h - shift;
    for (qsizetype i = first; i < lines.size(); ++i, y += lineHeight_)
        p.drawText(QRect(4, y, w - 8, lineHeight_), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    update();
}

void TBusyImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (bitmap_.isNull()) p.fillRect(rect(), Qt::white);
    else p.drawPixmap(0, 0, bitmap_);
}

// A resize throws away everything drawn so far.
void TBusyImage::resizeEvent(QResizeEvent*) { Prepare(); }
