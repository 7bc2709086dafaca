#pragma once
// A teal panel with a short message, laid over a list box while work runs
// that leaves the list unusable.
#include <QFrame>

class QLabel;

class TWaitPanel : public QFrame {
    Q_OBJECT
public:
    explicit TWaitPanel(QWidget* parent);

    // The label sits 30 pixels in from the top left; the panel keeps that margin all round.
    void SetMessage(const QString& text);
    // Height to the label's bottom plus the margin, then Centre.
    void Fit();
    // Centred in the parent; a parent smaller than the panel clips it.
    void Centre();
    QLabel* MessageLabel() const { return label_; }

private:
    QLabel* label_;
};

// Creates the panel on the list box, shows the message, centres it and brings
// it to the front. The caller deletes it when the work ends.
TWaitPanel* ShowWaitPanel(QWidget* listBox, const QString& message);
