#pragma once
// The about box: name, version, the translators' credits and the way to the
// help pages that come with the program.
#include "Version.h"

#include <QDialog>
#include <QIcon>

class QCommandLinkButton;
class QLabel;

// Phrase group "// ID=20;": the credit line of the current language's translators.
inline constexpr int kTranslatorCreditsId = 20;

// The program's icon from the resources: pictures for the usual sizes, plus the
// drawing itself where an SVG icon engine is installed.
QIcon ApplicationIcon();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* TitleLabel = nullptr; // the window title phrase below the name
    QLabel* VersionLabel = nullptr;
    QLabel* CreditsLabel = nullptr;
    QCommandLinkButton* HelpBtn = nullptr;

private:
    void HelpBtnClick();
};

void ShowAboutBox(QWidget* parent);
