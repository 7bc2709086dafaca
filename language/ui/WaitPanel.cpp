/*
 * Builds a teal frame with bold white Verdana text and one plain-text label inset by kMargin,
 * sized around its message and centred over its parent. SetMessage sizes the label and then the
 * panel, and Fit settles the height and calls Centre. ShowWaitPanel runs them in that order before
 * showing and raising the panel, so the size is known before it is centred.
 */
#include "language/ui/WaitPanel.h"

#include <QLabel>

namespace {
constexpr int kMargin = 30;
}

TWaitPanel::TWaitPanel(QWidget* parent) : QFrame(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("WaitPanel"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);
    label_->setObjectName(QStringLiteral("WaitLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->move(kMargin, kMargin);
}

void TWaitPanel::SetMessage(const QString& text) {
    label_->setText(text);
    label_->adjustSize();
    // Example: a label 140 by 16 pixels gives a panel 200 by 76.
    resize(label_->width() + 2 * kMargin, label_->height() + 2 * kMargin);
}

void TWaitPanel::Fit() {
    resize(width(), label_->y() + label_->height() + kMargin);
    Centre();
}

void TWaitPanel::Centre() {
    QWidget* p = parentWidget();
    if (!p) return;
    // Integer division rounds toward zero, also for a parent smaller than the panel.
    move((p->width() - width()) / 2, (p->height() - height()) / 2);
}

TWaitPanel* ShowWaitPanel(QWidget* listBox, const QString& message) {
    auto* panel = new TWaitPanel(listBox);
    panel->SetMessage(message);
    panel->Fit();
    panel->show();
    panel->raise();
    return panel;
}
