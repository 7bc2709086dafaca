/*
 * Keeps a registry of every inline editor and implements the editor itself. Frames join through
 * RegisterEditFrame and are found or freed by the view or box they edit; freeing hides a frame and
 * leaves the deletion to the event loop. An editor copies its element's text when it is built,
 * enables "Übernehmen" only after the user edits, and on saving passes changed text to the view's
 * ApplyEdit; "Abbrechen" and Escape only hide it.
 */
#include "htmlview/HtmlEditFrame.h"

#include "htmlview/HtmlView.h"
#include "language/PhraseSystem.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// Created on first use; QPointer entries turn null once their frame is destroyed by any path, so
// no pointer to a deleted frame is dereferenced.
std::vector<QPointer<THTMLViewEditFrame>>& Frames() {
    static std::vector<QPointer<THTMLViewEditFrame>> frames;
    return frames;
}

// Freed later: an editor may be freed from inside its own button's click.
void Free(THTMLViewEditFrame* frame) {
    frame->hide();
    frame->deleteLater();
}

// Two passes: the first frees and clears the matching entries, then erase–remove drops every null
// entry, including frames that were deleted elsewhere.
template <class Pred> void FreeWhere(Pred pred) {
    auto& frames = Frames();
    for (auto& frame : frames)
        if (frame && pred(frame.data())) {
            Free(frame.data());
            // Cleared at once so this call removes the entry even though deleteLater has not
            // deleted the frame yet.
            frame.clear();
        }
    frames.erase(std::remove_if(frames.begin(), frames.end(), [](const auto& f) { return f.isNull(); }), frames.end());
}

} // namespace

void RegisterEditFrame(THTMLViewEditFrame* frame) { Frames().emplace_back(frame); }

void FreeEditFrames(const THtmlView* view) {
    FreeWhere([view](THTMLViewEditFrame* f) { return f->View() == view; });
}

void FreeEditFramesOf(const TDiv* box) {
    FreeWhere([box](THTMLViewEditFrame* f) { return f->Box() == box; });
}

// Returns the first match, skipping null entries; nullptr when no editor is registered for the
// box.
THTMLViewEditFrame* FindEditFrame(const TDiv* box) {
    for (const auto& frame : Frames())
        if (frame && frame->Box() == box) return frame.data();
    return nullptr;
}

THTMLViewEditFrame::THTMLViewEditFrame(THtmlView* view, TDiv* box, QWidget* host)
    : QFrame(host), view_(view), box_(box) {
    setObjectName(QStringLiteral("THTMLViewEditFrame"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(525);
    SaveBtn = new QPushButton(QString::fromStdU16String(TranslateText(u"Übernehmen")), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QString::fromStdU16String(TranslateText(u"Abbrechen")), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(Edit1);
    layout->addWidget(SaveBtn);
    layout->addWidget(CancelBtn);
    // Without a box or node the field starts empty and original_ stays empty.
    if (box && box->node) original_ = box->node->Text();
    Edit1->setText(QString::fromStdU16String(original_));
    // textEdited fires only on user input, not on the setText above, so the button stays off until
    // the user changes something.
    SaveBtn->setEnabled(false);
    connect(Edit1, &QLineEdit::textEdited, this, [this] { SaveBtn->setEnabled(true); });
    connect(SaveBtn, &QPushButton::clicked, this, &THTMLViewEditFrame::SaveBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &THTMLViewEditFrame::CancelBtnClick);
    adjustSize();
}

void THTMLViewEditFrame::SaveBtnClick() {
    // Only hidden, never deleted here; the frame stays registered until it is freed.
    hide();
    const std::u16string text = Edit1->text().toStdU16String();
    // Unchanged text applies nothing, and neither does a null view.
    if (text != original_ && view_) view_->ApplyEdit(box_, text);
}

void THTMLViewEditFrame::CancelBtnClick() { hide(); }

void THTMLViewEditFrame::keyPressEvent(QKeyEvent* event) {
    // Escape acts like "Abbrechen"; every other key goes on to QFrame.
    if (event->key() == Qt::Key_Escape) {
        CancelBtnClick();
        return;
    }
    QFrame::keyPressEvent(event);
}
