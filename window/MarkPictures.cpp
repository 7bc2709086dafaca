/*
 * Draws the mark pictures with QPainter into transparent 13 x 13 pixmaps and hands them out by
 * mark. The pictures are built once, on the first call to MarkPicture, and live as long as the
 * program; each helper paints one picture in pixel coordinates with antialiasing.
 */
#include "window/MarkPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

const QColor kGreen(0x1E, 0x9E, 0x3A);
const QColor kGreenDark(0x12, 0x6B, 0x26);
const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kGrey(0x8C, 0x8C, 0x8C);
const QColor kLock(0xB0, 0x7A, 0x10);

QPixmap Blank() {
    QPixmap pm(MarkPictureSize, MarkPictureSize);
    pm.fill(Qt::transparent);
    return pm;
}

// Scale shrinks the tick's path but not the pen, which stays 2.2 wide.
void Tick(QPainter& p, const QColor& color, qreal scale) {
    QPainterPath path;
    path.moveTo(1.8 * scale, 6.8 * scale);
    path.lineTo(4.8 * scale, 9.8 * scale);
    path.lineTo(11.2 * scale, 2.6 * scale);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A file that is gone: a grey page, struck out.
QPixmap Deleted() {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawRect(QRectF(2.5, 1.5, 8, 10));
    p.setPen(QPen(kGrey.darker(130), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1.5, 11.5), QPointF(11.5, 1.5));
    return pm;
}

QPixmap Keep() {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Tick(p, kGreen, 1.0);
    return pm;
}

// Kept by hand: a smaller tick with a padlock in the lower right corner.
QPixmap KeepProtected() {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Tick(p, kGreenDark, 0.82);
    p.setPen(QPen(kLock.darker(140), 1.1));
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree: 0 to 180 * 16 draws the upper half of the ellipse,
    // the shackle above the lock body drawn next.
    p.drawArc(QRectF(8.3, 5.6, 3.4, 4.2), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kLock);
    p.drawRect(QRectF(7.5, 8.0, 5.0, 4.5));
    return pm;
}

QPixmap Delete() {
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 2.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 2.5), QPointF(2.5, 10.5));
    return pm;
}

} // namespace

const QPixmap& MarkPicture(Mark mark) {
    // The order follows Mark's numeric values, with the null pixmap first; a value past the end
    // also gets the null pixmap.
    static const std::array<QPixmap, 5> pictures{QPixmap(), Deleted(), Keep(), KeepProtected(), Delete()};
    const auto index = static_cast<std::size_t>(mark);
    return index < pictures.size() ? pictures[index] : pictures[0];
}
