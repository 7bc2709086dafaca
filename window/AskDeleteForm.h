#pragma once
// The question before marked files are removed: where they go (the
// "quilloned" folder, the trash, or deleted directly) and whether a link to
// the kept file takes each one's place. Created on first use and kept, so the
// last choices are offered again.
#include "engine/FileRemoval.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TAskDeleteForm;
}

class TAskDeleteForm : public QDialog {
    Q_OBJECT
public:
    explicit TAskDeleteForm(QWidget* parent = nullptr);
    ~TAskDeleteForm() override;

    Ui::TAskDeleteForm& Form() { return *ui_; }
    // The mode and link the controls stand for.
    TRemovalOptions Choice() const;
    // The OK button names what it will do.
    void UpdateOkCaption();

private:
    std::unique_ptr<Ui::TAskDeleteForm> ui_;
};

// Shows the dialog modally over the window; nothing when it was cancelled.
std::optional<TRemovalOptions> AskDeleteMode(QWidget* window);
// The kept dialog, or null before the first use.
TAskDeleteForm* AskDeleteForm();

// The warning about removing what programs and the system need; \r between its lines.
QString SystemFilesWarning();
