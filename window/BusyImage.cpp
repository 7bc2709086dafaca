#include "window/BusyImage.h"

#include <QPainter>

TBusyImage::TBusyImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BusyImage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBusyImage::Prepare() {
    bitmap_ = QPixmap(std::max(1, width()), std::max(1, height()));
    bitmap_.fill(Qt::white);
    lineHeight_ = fontMetrics().boundingRect(QStringLiteral("\",")).height();
    if (lineHeight_ <= 0) lineHeight_ = fontMetrics().height();
}

void TBusyImage::Clear() {
    Prepare();
    update();
}

void TBusyImage::AddLine(const QString& text) {
    if (bitmap_.isNull() || bitmap_.size() != size()) Prepare();
    const int w = bitmap_.width(), h = bitmap_.height();
    bitmap_.scroll(0, -lineHeight_, bitmap_.rect());
    QPainter p(&bitmap_);
    p.fillRect(0, h - lineHeight_, w, lineHeight_, Qt::white);
    p.setFont(font());
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRect(4, h - lineHeight_, w - 8, lineHeight_), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
    update();
}

void TBusyImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (bitmap_.isNull()) p.fillRect(rect(), Qt::white);
    else p.drawPixmap(0, 0, bitmap_);
}

void TBusyImage::resizeEvent(QResizeEvent*) { Prepare(); }
