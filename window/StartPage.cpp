/*
 * Runs the search-settings page of the main window. It wires the page's controls to handlers that
 * keep dependent controls, colours and the Find button's caption in step, and it converts between
 * the controls and a TSearchInput. The page holds its own filter (filter_), the second-folder and
 * certain-file texts that return when an option is turned on again, and the button that Return
 * should press. SetUp must run once after the form's widgets exist, because it records the title
 * panels' heights and connects every signal. The folder-history methods delegate to the settings
 * functions.
 */
#include "window/StartPage.h"

#include "help/HelpPages.h"
#include "language/ui/DisabledControls.h"
#include "language/ui/FolderChooser.h"
#include "language/ui/Gradient.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "ui_MainWindow.h"
#include "window/FilterForm.h"
#include "window/MainPhrases.h"
#include "window/SettingsFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::string Native(const QString& s) { return s.toStdString(); }

constexpr uint32_t FilesTitleColour = 16176802;
constexpr uint32_t MethodTitleColour = 7004159;
constexpr uint32_t StartTitleColour = 9107164;

// An edit that belongs to an option shows white while the option is on and
// takes its surroundings' colour while it is off.
void ShowEditInUse(QLineEdit* edit, bool inUse) {
    QPalette pal = edit->palette();
    // When off, the edit uses the parent widget's Window colour, so it blends into its panel
    // instead of looking editable.
    pal.setColor(QPalette::Base, inUse ? QColor(Qt::white) : edit->parentWidget()->palette().color(QPalette::Window));
    edit->setPalette(pal);
}

// Red grows as the minimum drops: black at 100 %, full at 80 % and below.
void ColourPercent(QLineEdit* edit, int value) {
    // Example: 100 % gives red 0, 90 % gives 10 * 12 = 120, and 80 % or less gives 20 * 12 = 240.
    const int red = std::min(100 - value, 20) * 12;
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor(red, 0, 0));
    edit->setPalette(pal);
}

} // namespace

TStartPage::TStartPage(Ui::TMainWindow& form, QWidget* window) : ui_(form), window_(window) {}

void TStartPage::SetUp() {
    Ui::TMainWindow& u = ui_;
    PaintVerticalGradient(u.FilesTitlePanel, 0xFFFFFF, FilesTitleColour);
    PaintVerticalGradient(u.MethodTitlePanel, 0xFFFFFF, MethodTitleColour);
    PaintVerticalGradient(u.StartTitlePanel, 0xFFFFFF, StartTitleColour);
    // Kept so LayoutTitlePanels can restore the designed heights after shrinking the panels.
    titlePanelHeights_[0] = u.FilesTitlePanel->minimumHeight();
    titlePanelHeights_[1] = u.MethodTitlePanel->minimumHeight();
    titlePanelHeights_[2] = u.StartTitlePanel->minimumHeight();
    for (QLabel* link : {u.HelpLabel1, u.HelpLabel2, u.wwwHomepageLabel}) {
        link->setStyleSheet(QStringLiteral("color: #1a4fb0; text-decoration: underline;"));
        // The event filter turns a mouse release on the label into opening its page (see
        // eventFilter).
        link->installEventFilter(this);
        // The page to open travels apart from the tool tip, which says what a click does.
        link->setProperty("helpPage", link->toolTip());
        link->setToolTip(QStringLiteral("Hilfeseiten öffnen"));
    }
    // F10 is the usual way into the menu bar without a mouse.
    if (auto* main = qobject_cast<QMainWindow*>(window_)) {
        // Parented to the main window, so it lives as long as the window and responds wherever the
        // focus is within it.
        auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), main);
        connect(menuKey, &QShortcut::activated, main, [main] {
            QMenuBar* bar = main->menuBar();
            const QList<QAction*> menus = bar->actions();
            // With no menus the key does nothing; otherwise focus goes to the bar and its first
            // menu is highlighted.
            if (menus.isEmpty()) return;
            bar->setFocus(Qt::ShortcutFocusReason);
            bar->setActiveAction(menus.first());
        });
    }
    connect(u.PercentEd, &QLineEdit::textChanged, this, &TStartPage::PercentEdChange);
    connect(u.NamePercentEd, &QLineEdit::textChanged, this, &TStartPage::NamePercentEdChange);
    // The arrow buttons step the edits in tens within 60..100 (see StepPercent).
    connect(u.SimiUpDownUp, &QToolButton::clicked, this, [this] { StepPercent(ui_.PercentEd, 10); });
    connect(u.SimiUpDownDown, &QToolButton::clicked, this, [this] { StepPercent(ui_.PercentEd, -10); });
    connect(u.NameSimiUpDownUp, &QToolButton::clicked, this, [this] { StepPercent(ui_.NamePercentEd, 10); });
    connect(u.NameSimiUpDownDown, &QToolButton::clicked, this, [this] { StepPercent(ui_.NamePercentEd, -10); });
    connect(u.maxFilesEd, &QLineEdit::textChanged, this, &TStartPage::MaxFilesEdChange);
    // clicked, unlike toggled, fires only for user clicks and click(). Code that calls setChecked
    // must therefore run the matching handler itself, as ShowSearchInput and BrowseBtn2Click do.
    connect(u.CompareNamesCheck, &QCheckBox::clicked, this, &TStartPage::CompareNamesCheckClick);
    connect(u.CompareContentsCheck, &QCheckBox::clicked, this, &TStartPage::WhatContentClick);
    connect(u.BytesRadio, &QRadioButton::clicked, this, &TStartPage::WhatContentClick);
    connect(u.ImagesRadio, &QRadioButton::clicked, this, &TStartPage::WhatContentClick);
    connect(u.DifferentExtsCheck, &QCheckBox::clicked, this, &TStartPage::UpdateFindCaption);
    connect(u.identSizeCheck, &QCheckBox::clicked, this, &TStartPage::UpdateFindCaption);
    connect(u.FilterBtn, &QPushButton::clicked, this, &TStartPage::FilterBtnClick);
    connect(u.FolderTwoCheckBox, &QCheckBox::clicked, this, &TStartPage::FolderTwoCheckBoxClick);
    for (QRadioButton* r : {u.InsideAllFoldersRadio, u.DiffSubfoldersRadio, u.DiffBaseFoldersRadio, u.CertainFileRadio})
        connect(r, &QRadioButton::clicked, this, &TStartPage::WhichFoldersClick);
    connect(u.BrowseBtn, &QPushButton::clicked, this, &TStartPage::BrowseBtnClick);
    connect(u.BrowseBtn2, &QPushButton::clicked, this, &TStartPage::BrowseBtn2Click);
    connect(u.BrowseCertainFileBtn, &QPushButton::clicked, this, &TStartPage::BrowseCertainFileBtnClick);

    // One context menu is shared by the limit edit and its two labels. Its single entry clears the
    // limit, which MaxFilesEdChange then shows as no limit.
    auto* maxFilesPopup = new QMenu(window_);
    maxFilesPopup->setObjectName(QStringLiteral("maxFilesPopup"));
    QAction* noLimit = maxFilesPopup->addAction(QStringLiteral("ohne Begrenzung"));
    noLimit->setObjectName(QStringLiteral("noLimit1"));
    connect(noLimit, &QAction::triggered, this, [this] {
        ui_.maxFilesEd->clear();
        ui_.FindBtn->setFocus();
    });
    for (QWidget* w : {static_cast<QWidget*>(u.maxFilesEd), static_cast<QWidget*>(u.LimitLabel1),
                       static_cast<QWidget*>(u.LimitLabel2)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [w, maxFilesPopup](const QPoint& pos) { maxFilesPopup->popup(w->mapToGlobal(pos)); });
    // Find is the Return target until FocusChanged moves it.
    defaultButton_ = u.FindBtn;
    // The second-folder and certain-file edits start as off. The percent handlers then set the
    // initial colours, the visibility of the identical-files option and the Find caption.
    ShowEditInUse(u.FolderEd2, false);
    ShowEditInUse(u.CertainFileEd, false);
    PercentEdChange();
    NamePercentEdChange();
}

void TStartPage::LoadFolderHistory() {
    LoadBaseFolderHistory(ui_.FolderEd);
    // The first folders are added only when the history gave no usable current entry, and the
    // first of them becomes current.
    if (ui_.FolderEd->currentText().trimmed().isEmpty()) {
        const std::string program = platform::ProgramPath();
        ui_.FolderEd->addItems(FirstBaseFolders(QString::fromStdString(platform::DocumentsFolder()),
                                                QString::fromStdString(platform::HomeFolder()),
                                                QString::fromStdString(std::string(platform::FolderPart(program)))));
        ui_.FolderEd->setCurrentIndex(0);
    }
}

void TStartPage::RememberFolder() { RememberBaseFolder(ui_.FolderEd); }

void TStartPage::SaveFolderHistory() { SaveRegistryValues(ui_.FolderEd); }

TSearchInput TStartPage::ReadSearchInput() const {
    const Ui::TMainWindow& u = ui_;
    TSearchInput in;
    in.folder1 = Native(u.FolderEd->currentText());
    in.folder2 = Native(u.FolderEd2->text());
    in.folderTwoChecked = u.FolderTwoCheckBox->isChecked();
    in.includeSubfolders = u.SubfoldersCheck->isChecked();
    in.includeIdentical = u.incl100Check->isChecked();
    in.compareContents = u.CompareContentsCheck->isChecked();
    // Images come from the filter rather than from ImagesRadio; WhatContentClick and
    // FilterBtnClick keep the two in step.
    in.images = filter_.images;
    in.percentText = Native(u.PercentEd->text());
    in.compareNames = u.CompareNamesCheck->isChecked();
    in.namePercentText = Native(u.NamePercentEd->text());
    in.diffExts = u.DifferentExtsCheck->isChecked();
    in.identSize = u.identSizeCheck->isChecked();
    in.nameLength = editedOptions_.nameLength;
    // When neither scope radio is checked (for example when the certain-file radio is), scope is
    // AllFiles and certainFileChecked carries the choice.
    in.scope = u.DiffBaseFoldersRadio->isChecked()  ? SearchScope::DifferentBaseFolders
               : u.DiffSubfoldersRadio->isChecked() ? SearchScope::DifferentFolders
                                                    : SearchScope::AllFiles;
    in.certainFileChecked = u.CertainFileRadio->isChecked();
    in.certainFileText = Native(u.CertainFileEd->text());
    in.maxFilesText = Native(u.maxFilesEd->text());
    return in;
}

void TStartPage::ShowSearchInput(const TSearchInput& in) {
    Ui::TMainWindow& u = ui_;
    u.maxFilesEd->setText(QString::fromStdString(in.maxFilesText));
    u.PercentEd->setText(QString::fromStdString(in.percentText));
    u.NamePercentEd->setText(QString::fromStdString(in.namePercentText));
    u.DifferentExtsCheck->setChecked(in.diffExts);
    // The certain-file text is restored only when that option was on.
    if (in.certainFileChecked) u.CertainFileEd->setText(QString::fromStdString(in.certainFileText));
    u.FolderEd->setCurrentText(QString::fromStdString(in.folder1));
    u.FolderEd2->setText(QString::fromStdString(in.folder2));
    // setChecked does not emit clicked, so the handler runs here to enable or disable the
    // different-base-folders radio. On unchecking, the handler also moves the just-set second
    // folder into the remembered one and clears the edit.
    if (u.FolderTwoCheckBox->isChecked() != in.folderTwoChecked) {
        u.FolderTwoCheckBox->setChecked(in.folderTwoChecked);
        FolderTwoCheckBoxClick();
    }
}

void TStartPage::UpdateFindCaption() {
    const Ui::TMainWindow& u = ui_;
    const bool contents = u.CompareContentsCheck->isChecked();
    // Later rules override earlier ones. A minimum of 100 % or more reads as duplicates, and
    // anything lower as similar files. The image radio then takes precedence. Comparing names
    // without contents wins over both, reading as same names only at 100 % with extensions not
    // allowed to differ. For example, names at 90 % without contents give the similar-names
    // caption.
    int phrase = ParsePercent(Native(u.PercentEd->text())) >= 100 ? mpFindDuplicates : mpFindSimilarFiles;
    if (u.ImagesRadio->isChecked()) phrase = mpFindSimilarImages;
    if (u.CompareNamesCheck->isChecked() && !contents)
        phrase = (ParsePercent(Native(u.NamePercentEd->text())) < 100 || u.DifferentExtsCheck->isChecked())
                     ? mpFindSimilarNames
                     : mpFindSameNames;
    u.FindBtn->setText(MainText(phrase));
}

void TStartPage::ShowFilterSummary() { ui_.FilterLabel->setText(Q(filter_.Summary())); }

void TStartPage::PercentEdChange() {
    const int value = ParsePercent(Native(ui_.PercentEd->text()));
    ui_.incl100Check->setVisible(value != 100);
    UpdateFindCaption();
    ColourPercent(ui_.PercentEd, value);
}

void TStartPage::NamePercentEdChange() {
    ColourPercent(ui_.NamePercentEd, ParsePercent(Native(ui_.NamePercentEd->text())));
    UpdateFindCaption();
}

void TStartPage::StepPercent(QLineEdit* edit, int step) {
    // Rounds down to a multiple of ten before stepping: "87%" goes up to 90 % or down to 70 %. The
    // result is clamped to 60..100, so 100 stays 100 when stepping up.
    int value = ParsePercent(Native(edit->text())) / 10 * 10 + step;
    value = std::clamp(value, 60, 100);
    edit->setText(QString::number(value) + u'%');
}

void TStartPage::MaxFilesEdChange() {
    bool ok = false;
    const int value = ui_.maxFilesEd->text().trimmed().toInt(&ok);
    // Empty text, a non-number or a value below 1 all mean no limit, shown by a grey field and
    // grey labels.
    const bool limited = ok && value >= 1;
    QPalette pal = ui_.maxFilesEd->palette();
    pal.setColor(QPalette::Base, limited ? window_->palette().color(QPalette::Base) : QColor(0xF0, 0xF0, 0xF0));
    ui_.maxFilesEd->setPalette(pal);
    const QString labelStyle = limited ? QString() : QStringLiteral("color: #707070;");
    ui_.LimitLabel1->setStyleSheet(labelStyle);
    ui_.LimitLabel2->setStyleSheet(labelStyle);
}

void TStartPage::CompareNamesCheckClick() {
    // Everything in the name panel except the checkbox itself is switched, so the checkbox stays
    // usable to turn the option back on.
    if (ui_.CompareNamesCheck->isChecked()) EnableAllExcept(ui_.ConfigPanel3, ui_.CompareNamesCheck);
    else DisableAllExcept(ui_.ConfigPanel3, ui_.CompareNamesCheck);
    UpdateFindCaption();
}

void TStartPage::WhatContentClick() {
    UpdateFindCaption();
    // filter_.images follows the radio even while contents comparison is off, so the next search
    // input reflects the radio's choice.
    filter_.images = ui_.ImagesRadio->isChecked();
    if (ui_.CompareContentsCheck->isChecked()) {
        EnableAllExcept(ui_.ConfigPanel2, ui_.CompareContentsCheck);
        // The filter's image preset is added or dropped only while contents are compared.
        if (filter_.images) filter_.UseImagePreset();
        else filter_.DropImagePreset();
        ShowFilterSummary();
    } else {
        DisableAllExcept(ui_.ConfigPanel2, ui_.CompareContentsCheck);
    }
    // Reruns the percent handling, which refreshes the caption again now that the image state has
    // been stored.
    PercentEdChange();
}

void TStartPage::FilterBtnClick() {
    OpenFilterDialog(window_, filter_);
    ShowFilterSummary();
    if (filter_.images) {
        // With images chosen, a minimum of 100 % or more is set to 80 %, and that text change runs
        // PercentEdChange. Checking a radio in code emits no clicked, so WhatContentClick does not
        // run and the caption is updated below.
        if (ParsePercent(Native(ui_.PercentEd->text())) >= 100) ui_.PercentEd->setText(QStringLiteral("80%"));
        ui_.ImagesRadio->setChecked(true);
    } else {
        ui_.BytesRadio->setChecked(true);
    }
    UpdateFindCaption();
}

void TStartPage::FolderTwoCheckBoxClick() {
    Ui::TMainWindow& u = ui_;
    if (u.FolderTwoCheckBox->isChecked()) {
        // Turning the option on restores the last second folder when the edit is empty and makes
        // different base folders the scope; that radio is enabled only while two folders are in
        // use.
        if (u.FolderEd2->text().isEmpty()) u.FolderEd2->setText(rememberedFolder2_);
        u.DiffBaseFoldersRadio->setEnabled(true);
        u.DiffBaseFoldersRadio->setChecked(true);
        u.FolderEd2->setFocus();
    } else {
        // Turning the option off keeps the text for later. If different base folders was the
        // scope, it falls back to different subfolders rather than leaving a disabled radio
        // checked.
        if (!u.FolderEd2->text().isEmpty()) rememberedFolder2_ = u.FolderEd2->text();
        u.FolderEd2->clear();
        const bool wasChecked = u.DiffBaseFoldersRadio->isChecked();
        u.DiffBaseFoldersRadio->setEnabled(false);
        if (wasChecked) u.DiffSubfoldersRadio->setChecked(true);
    }
    ShowEditInUse(u.FolderEd2, u.FolderTwoCheckBox->isChecked());
}

void TStartPage::WhichFoldersClick() {
    Ui::TMainWindow& u = ui_;
    // A certain file excludes a second folder, so that option is switched off through its handler.
    // Leaving the certain-file choice stores its text and empties the edit.
    if (u.CertainFileRadio->isChecked()) {
        if (u.FolderTwoCheckBox->isChecked()) {
            u.FolderTwoCheckBox->setChecked(false);
            FolderTwoCheckBoxClick();
        }
        if (u.CertainFileEd->text().isEmpty()) u.CertainFileEd->setText(rememberedCertainFile_);
        u.CertainFileEd->setFocus();
    } else if (!u.CertainFileEd->text().isEmpty()) {
        rememberedCertainFile_ = u.CertainFileEd->text();
        u.CertainFileEd->clear();
    }
    ShowEditInUse(u.CertainFileEd, u.CertainFileRadio->isChecked());
}

void TStartPage::BrowseBtnClick() {
    const QString folder =
        BrowseForFolder(window_, MainText(mpChooseBaseFolder), ui_.FolderEd->currentText().trimmed());
    if (!folder.isEmpty()) ui_.FolderEd->setCurrentText(folder);
}

void TStartPage::BrowseBtn2Click() {
    QString start = ui_.FolderEd2->text().trimmed();
    if (start.isEmpty()) start = rememberedFolder2_;
    const QString folder = BrowseForFolder(window_, MainText(mpChooseSecondFolder), start);
    if (folder.isEmpty()) return;
    ui_.FolderEd2->setText(folder);
    if (!ui_.FolderTwoCheckBox->isChecked()) {
        ui_.FolderTwoCheckBox->setChecked(true);
        FolderTwoCheckBoxClick();
        // The text is set again after the handler, so the edit shows the chosen folder whatever
        // the handler did.
        ui_.FolderEd2->setText(folder);
    }
}

void TStartPage::BrowseCertainFileBtnClick() {
    QString start = ui_.CertainFileEd->text().trimmed();
    if (start.isEmpty()) start = rememberedCertainFile_;
    // The button's text, without the "&" that marks its shortcut letter, serves as the dialog
    // title.
    const QString file = QFileDialog::getOpenFileName(window_, ui_.BrowseCertainFileBtn->text().remove(u'&'), start);
    if (file.isEmpty()) return;
    // The radio is checked first so WhichFoldersClick takes the certain-file branch. The chosen
    // file then replaces any remembered text that branch filled in.
    ui_.CertainFileRadio->setChecked(true);
    WhichFoldersClick();
    ui_.CertainFileEd->setText(file);
}

void TStartPage::FocusChanged(QWidget* now) {
    // Focus outside the start sheet leaves the default button as it was.
    if (!now || !ui_.StartSheet->isAncestorOf(now)) return;
    // The button that Return presses follows the part of the page being edited.
    if (ui_.DirPanel1->isAncestorOf(now)) defaultButton_ = ui_.BrowseBtn;
    else if (ui_.DirPanel2->isAncestorOf(now)) defaultButton_ = ui_.BrowseBtn2;
    else if (now == ui_.CertainFileEd) defaultButton_ = ui_.BrowseCertainFileBtn;
    else defaultButton_ = ui_.FindBtn;
    // Exactly one of the four buttons is marked as default.
    for (QPushButton* b : {ui_.BrowseBtn, ui_.BrowseBtn2, ui_.BrowseCertainFileBtn, ui_.FindBtn})
        b->setDefault(b == defaultButton_);
}

bool TStartPage::ClickDefaultButton() {
    // Returns false when another page is shown or the button is disabled, leaving the Return key
    // to the caller.
    if (ui_.PageControl->currentWidget() != ui_.StartSheet || !defaultButton_ || !defaultButton_->isEnabled())
        return false;
    defaultButton_->click();
    return true;
}

bool TStartPage::eventFilter(QObject* watched, QEvent* event) {
    const Ui::TMainWindow& u = ui_;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && (label == u.HelpLabel1 || label == u.HelpLabel2 || label == u.wwwHomepageLabel)) {
            // The label is disabled and pending events are processed so it repaints greyed while
            // the help page opens. Returning true stops the release from being handled further.
            label->setEnabled(false);
            QApplication::processEvents();
            OpenHelpPage(label->property("helpPage").toString());
            label->setEnabled(true);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TStartPage::LayoutTitlePanels() {
    const int h = window_->height();
    auto setHeight = [](QWidget* panel, int height) { panel->setFixedHeight(height); };
    // At a window height of 700 or less the files title panel is hidden; at 590 or less the other
    // two shrink to 1 pixel instead of hiding. Taller windows get the heights recorded in SetUp.
    setHeight(ui_.FilesTitlePanel, h <= 700 ? 1 : titlePanelHeights_[0]);
    ui_.FilesTitlePanel->setVisible(h > 700);
    ui_.MethodTitlePanel->setFixedHeight(h <= 590 ? 1 : titlePanelHeights_[1]);
    ui_.StartTitlePanel->setFixedHeight(h <= 590 ? 1 : titlePanelHeights_[2]);
}
