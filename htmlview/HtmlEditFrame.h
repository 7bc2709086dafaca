#pragma once
// The inline editor of the HTML view: an edit field with "Übernehmen" and
// "Abbrechen" placed over the clicked word, replacing its element's text.
#include <QFrame>

#include <string>

class QLineEdit;
class QPushButton;
class THtmlView;
class TDiv;

class THTMLViewEditFrame : public QFrame {
    Q_OBJECT
public:
    THTMLViewEditFrame(THtmlView* view, TDiv* box, QWidget* host);

    TDiv* Box() const { return box_; }
    THtmlView* View() const { return view_; }
    QLineEdit* Edit1 = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void SaveBtnClick();
    void CancelBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    THtmlView* view_;
    TDiv* box_;
    std::u16string original_;
};

// Every editor of every view; a view frees its own when it is cleared.
void RegisterEditFrame(THTMLViewEditFrame* frame);
void FreeEditFrames(const THtmlView* view);
void FreeEditFramesOf(const TDiv* box);
THTMLViewEditFrame* FindEditFrame(const TDiv* box);
