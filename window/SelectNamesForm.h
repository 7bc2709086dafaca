#pragma once
// The dialog of the selection by properties: four weighted criteria (file
// date, size, folder depth, names that look like copies). Created on first use
// and kept; every opening shows the controls as the user left them.
#include "engine/BlockSelection.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSelectNamesForm;
}

class TSelectNamesForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectNamesForm(QWidget* parent = nullptr);
    ~TSelectNamesForm() override;

    void LoadCriteria(const TPropertyCriteria& criteria);
    // The criteria as the controls show them.
    TPropertyCriteria Criteria() const;

private:
    // Active panels (a direction and points above 0) stand out from the others.
    void ColourPanels();
    void OkBtnClick();

    std::unique_ptr<Ui::TSelectNamesForm> ui;
};

// Shows the dialog modally, filled from the criteria the first time only; on
// OK the criteria are replaced and true returned.
bool RunSelectNamesDialog(QWidget* parent, TPropertyCriteria& criteria);
// The kept dialog, or null before the first use.
TSelectNamesForm* SelectNamesForm();
