#pragma once
// The question when the trash cannot take a file: delete it directly or keep
// it, for this file or for every later file of the same drive in this run.
// Created on first use and kept; its choices stay between questions.
#include "engine/FileRemoval.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TDeletionProblemForm;
}

class TDeletionProblemForm : public QDialog {
    Q_OBJECT
public:
    explicit TDeletionProblemForm(QWidget* parent = nullptr);
    ~TDeletionProblemForm() override;

    Ui::TDeletionProblemForm& Form() { return *ui_; }
    // Fills the texts for one file; the drive check box only where there is a drive.
    void ShowFile(const std::string& path, const std::string& driveRoot, const std::string& error);
    TTrashDecision Decision() const;

private:
    void ShowBtnClick();

    std::unique_ptr<Ui::TDeletionProblemForm> ui_;
    std::string path_;
    bool hasDrive_ = false;
};

// Shows the dialog modally over the window and returns the user's decision;
// closing it any other way keeps the file.
TTrashDecision AskDeletionProblem(QWidget* window, const std::string& path, const std::string& driveRoot,
                                  const std::string& error);
// The kept dialog, or null before the first use.
TDeletionProblemForm* DeletionProblemForm();
