#pragma once
// The legend window: what the four mark pictures of the result list mean.
#include <QWidget>

#include <memory>

namespace Ui {
class TLegendForm;
}

class TLegendForm : public QWidget {
    Q_OBJECT
public:
    explicit TLegendForm(QWidget* parent = nullptr);
    ~TLegendForm() override;

    // The text built in code (general phrase 2) in the current language.
    void SetTexts();

private:
    std::unique_ptr<Ui::TLegendForm> ui;
};

// The legend window, created on first use with the main window as its owner.
TLegendForm* LegendForm(QWidget* mainWindow);
// When hidden: refresh its text, show it and place it near the main window's
// top right corner (60 pixels in from its right edge, 60 down from its top).
void ShowLegend(QWidget* mainWindow);
void HideLegend();
bool IsLegendVisible();
// Hides a visible legend, otherwise ShowLegend.
void ToggleLegend(QWidget* mainWindow);
// After a language switch: the text built in code follows the new language.
void RefreshLegendTexts();
