#pragma once
// A panel that holds child controls. Created transparent it paints nothing of
// its own, so its parent shows through; opaque it fills itself with its colour.
#include <QColor>
#include <QWidget>

#include <functional>

class TTranPanel : public QWidget {
public:
    explicit TTranPanel(QWidget* parent, bool transparent = true);
    void SetColor(const QColor& color);
    bool Transparent() const { return transparent_; }
    // Draws a one-pixel frame in the button-shadow colour.
    void SetFrame(bool on);
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool transparent_;
    bool frame_ = false;
};
