#pragma once
// The busy log: a picture on which the running search scrolls its progress
// lines upwards, one line per step, newest at the bottom.
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class TBusyImage : public QWidget {
    Q_OBJECT
public:
    explicit TBusyImage(QWidget* parent = nullptr);
    void Clear();
    void AddLine(const QString& text);
    // A batch of lines, oldest first, with one scroll of the picture.
    void AddLines(const QStringList& lines);
    int LineHeight() const { return lineHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Prepare();

    QPixmap bitmap_;
    int lineHeight_ = 0;
};
