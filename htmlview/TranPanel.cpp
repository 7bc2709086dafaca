/*
 * A panel widget whose background fill follows its transparency. It can draw a frame after its
 * normal painting and can run a callback on a left click.
 */
#include "htmlview/TranPanel.h"

#include <QMouseEvent>
#include <QPainter>

TTranPanel::TTranPanel(QWidget* parent, bool transparent) : QWidget(parent), transparent_(transparent) {
    setAutoFillBackground(!transparent);
}

void TTranPanel::SetColor(const QColor& color) {
    // Setting a colour always makes the panel opaque, whatever it was created as.
    transparent_ = false;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TTranPanel::SetFrame(bool on) {
    frame_ = on;
    update();
}

void TTranPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) {
        onClick();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TTranPanel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!frame_) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // Shrunk by one pixel so the one-pixel outline falls inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
