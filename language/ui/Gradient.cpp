/*
 * Builds a 16-pixel-wide vertical gradient image from two Windows colour values and paints it
 * stretched behind a widget. PaintVerticalGradient attaches a named event-filter child to the
 * widget. On each paint event the filter draws the cached image and rebuilds it whenever the
 * widget's height differs, then lets the widget paint over it. New colours drop the cached image,
 * so the next paint rebuilds it.
 */
#include "language/ui/Gradient.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int kGradientWidth = 16;

// Extracts one byte: shift 0 gives red, 8 gives green and 16 gives blue, so 0x00336699 with shift
// 8 gives 0x66.
int Channel(uint32_t colorRef, int shift) { return int((colorRef >> shift) & 0xFF); }

// Draws the picture before the widget paints itself; the picture is rebuilt
// only when the height changes.
class TGradientPainter : public QObject {
public:
    TGradientPainter(QWidget* w, uint32_t top, uint32_t bottom) : QObject(w), top_(top), bottom_(bottom) {
        setObjectName(QStringLiteral("GradientPainter"));
    }

    void SetColors(uint32_t top, uint32_t bottom) {
        top_ = top;
        bottom_ = bottom;
        image_ = QImage();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            if (image_.height() != w->height()) image_ = VerticalGradientImage(top_, bottom_, w->height());
            if (!image_.isNull()) {
                QPainter p(w);
                p.drawImage(w->rect(), image_);
            }
        }
        // Returning false lets the widget still handle the paint event itself, over the gradient.
        return false;
    }

private:
    uint32_t top_, bottom_;
    QImage image_;
};

} // namespace

QColor ColorRefToQColor(uint32_t colorRef) {
    return QColor(Channel(colorRef, 0), Channel(colorRef, 8), Channel(colorRef, 16));
}

QImage VerticalGradientImage(uint32_t topColorRef, uint32_t bottomColorRef, int height) {
    if (height <= 0) return {};
    QImage image(kGradientWidth, height, QImage::Format_RGB32);
    // There is one step fewer than rows so that the last row reaches the bottom colour; a one-row
    // image uses 1 to avoid dividing by zero.
    const int steps = height > 1 ? height - 1 : 1;
    int32_t value[3], step[3];
    for (int c = 0; c < 3; ++c) {
        const int from = Channel(topColorRef, 8 * c), to = Channel(bottomColorRef, 8 * c);
        value[c] = from << 16;
        // From 0 to 255 over 256 rows, the step is (255<<16)/255 = 65536, which is one unit per
        // row.
        step[c] = ((to - from) << 16) / steps;
    }
    for (int y = 0; y < height; ++y) {
        QRgb rgb = y == height - 1 && height > 1
                       ? ColorRefToQColor(bottomColorRef).rgb() // no rounding drift in the last row
                       : qRgb(value[0] >> 16, value[1] >> 16, value[2] >> 16);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kGradientWidth; ++x) line[x] = rgb;
        for (int c = 0; c < 3; ++c) value[c] += step[c];
    }
    return image;
}

void PaintVerticalGradient(QWidget* w, uint32_t topColorRef, uint32_t bottomColorRef) {
    if (!w) return;
    // The painter has no meta-object of its own, so it is found by name, not by type.
    if (auto* existing = dynamic_cast<TGradientPainter*>(
            w->findChild<QObject*>(QStringLiteral("GradientPainter"), Qt::FindDirectChildrenOnly))) {
        existing->SetColors(topColorRef, bottomColorRef);
    } else {
        w->installEventFilter(new TGradientPainter(w, topColorRef, bottomColorRef));
    }
    // Children without their own background let the gradient show through.
    w->setAutoFillBackground(false);
    w->update();
}
