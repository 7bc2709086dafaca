#pragma once
// The legend window: what the four mark pictures of the result list mean.
#include <QMargins>
#include <QRect>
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
// Where the legend's frame goes: beside the main window, level with its list,
// when the screen has room there; otherwise in the list's bottom right corner,
// so it covers neither the buttons above the list nor those below it. The
// legend's size is its inside; the frame the desktop puts around it counts too.
QPoint LegendPlace(const QRect& main, const QRect& list, const QSize& legend, const QMargins& frame,
                   const QRect& screen);
// When hidden: refresh its text, place it by LegendPlace and show it.
void ShowLegend(QWidget* mainWindow);
void HideLegend();
bool IsLegendVisible();
// Hides a visible legend, otherwise ShowLegend.
void ToggleLegend(QWidget* mainWindow);
// After a language switch: the text built in code follows the new language,
// and a legend the user has not moved is placed again for its new size.
void RefreshLegendTexts();
