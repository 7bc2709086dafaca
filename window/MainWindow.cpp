#include "window/MainWindow.h"
#include "Version.h"

#include "engine/SearchInputCheck.h"
#include "engine/SearchPhrases.h"
#include "language/PhraseSystem.h"
#include "language/ui/DisabledControls.h"
#include "language/ui/FolderChooser.h"
#include "language/ui/MessageBoxes.h"
#include "language/ui/FormTranslation.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "help/AboutBox.h"
#include "window/BusyImage.h"
#include "window/FilterForm.h"
#include "language/ui/Gradient.h"
#include "help/HelpPages.h"
#include "window/SettingsFile.h"
#include "window/LegendForm.h"
#include "window/MainPhrases.h"
#include "ui_MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::string Native(const QString& s) { return s.toStdString(); }

// A result box: owner-drawn rows of fixed height and no vertical scroll bar of
// its own; both boxes follow the shared scroll bar.
QListView* MakeResultBox(QWidget* parent, const char* name, QAbstractItemDelegate* delegate) {
    auto* box = new QListView(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setUniformItemSizes(true);
    box->setItemDelegate(delegate);
    box->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    box->setFrameShape(QFrame::NoFrame);
    box->setMouseTracking(false);
    return box;
}

constexpr uint32_t FilesTitleColour = 16176802;
constexpr uint32_t MethodTitleColour = 7004159;
constexpr uint32_t StartTitleColour = 9107164;
constexpr uint32_t StatusPanelColour = 14737632;

// An edit that belongs to an option shows white while the option is on and
// takes its surroundings' colour while it is off.
void ShowEditInUse(QLineEdit* edit, bool inUse) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, inUse ? QColor(Qt::white) : edit->parentWidget()->palette().color(QPalette::Window));
    edit->setPalette(pal);
}

} // namespace

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TMainWindow>()) {
    ui_->setupUi(this);
    SetMainForm(this);
    ui_->PageControl->setCurrentWidget(ui_->StartSheet);
    SetUpResultPage();
    ShowBusyImage();
    lastRunOptions_ = editedOptions_;
    SetUpMenus();
    SetUpStartPage();

    TranslateForm(this);
    LoadBaseFolderHistory(ui_->FolderEd);
    if (ui_->FolderEd->currentText().trimmed().isEmpty()) {
        // Many Linux homes have no documents folder; the home folder stands in then.
        std::string docs = platform::DocumentsFolder();
        if (docs.empty() || !QFileInfo(QString::fromStdString(docs)).isDir()) docs = platform::HomeFolder();
        ui_->FolderEd->addItem(QString::fromStdString(docs));
        const std::string program = platform::ProgramPath();
        if (!program.empty())
            ui_->FolderEd->addItem(QString::fromStdString(std::string(platform::FolderPart(program))));
        ui_->FolderEd->setCurrentIndex(0);
    }
    ui_->FilterLabel->setText(Q(filter_.Summary()));

    const std::string language = ChooseStartLanguage(Native(ReadSetting(QStringLiteral("Language"))));
    if (!language.empty()) SetProgramLanguage(language);
    BuildLanguageMenu();
    editedOptions_.nameLength = ReadCompareMaxLength();
    RefreshAfterLanguageSwitch();

    connect(&sampleTimer_, &QTimer::timeout, this, &TMainWindow::SampleProgress);
    sampleTimer_.setInterval(100);
    connect(&boxSyncTimer_, &QTimer::timeout, this, &TMainWindow::BoxSyncTimerTimer);
    boxSyncTimer_.start(200);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) {
            priority_.Restore();
        } else if (ui_->LowPriority1->isChecked() && state_.Get() == SearchState::Running && host_) {
            priority_.Lower(host_->threadId.load());
        }
    });
    resize(860, 760);
}

TMainWindow::~TMainWindow() {
    // The application outlives the window: no more of its signals may reach a half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
    boxSyncTimer_.stop();
    sampleTimer_.stop();
}

// ---------------------------------------------------------------------------
// Start page

void TMainWindow::SetUpStartPage() {
    Ui::TMainWindow& u = *ui_;
    PaintVerticalGradient(u.FilesTitlePanel, 0xFFFFFF, FilesTitleColour);
    PaintVerticalGradient(u.MethodTitlePanel, 0xFFFFFF, MethodTitleColour);
    PaintVerticalGradient(u.StartTitlePanel, 0xFFFFFF, StartTitleColour);
    titlePanelHeights_[0] = u.FilesTitlePanel->minimumHeight();
    titlePanelHeights_[1] = u.MethodTitlePanel->minimumHeight();
    titlePanelHeights_[2] = u.StartTitlePanel->minimumHeight();
    for (QLabel* link : {u.HelpLabel1, u.HelpLabel2, u.wwwHomepageLabel}) {
        link->setStyleSheet(QStringLiteral("color: #1a4fb0; text-decoration: underline;"));
        link->installEventFilter(this);
    }
    connect(u.PercentEd, &QLineEdit::textChanged, this, &TMainWindow::PercentEdChange);
    connect(u.NamePercentEd, &QLineEdit::textChanged, this, &TMainWindow::NamePercentEdChange);
    connect(u.SimiUpDownUp, &QToolButton::clicked, this, [this] { StepPercent(ui_->PercentEd, 10); });
    connect(u.SimiUpDownDown, &QToolButton::clicked, this, [this] { StepPercent(ui_->PercentEd, -10); });
    connect(u.NameSimiUpDownUp, &QToolButton::clicked, this, [this] { StepPercent(ui_->NamePercentEd, 10); });
    connect(u.NameSimiUpDownDown, &QToolButton::clicked, this, [this] { StepPercent(ui_->NamePercentEd, -10); });
    connect(u.maxFilesEd, &QLineEdit::textChanged, this, &TMainWindow::MaxFilesEdChange);
    connect(u.CompareNamesCheck, &QCheckBox::clicked, this, &TMainWindow::CompareNamesCheckClick);
    connect(u.CompareContentsCheck, &QCheckBox::clicked, this, &TMainWindow::WhatContentClick);
    connect(u.BytesRadio, &QRadioButton::clicked, this, &TMainWindow::WhatContentClick);
    connect(u.ImagesRadio, &QRadioButton::clicked, this, &TMainWindow::WhatContentClick);
    connect(u.DifferentExtsCheck, &QCheckBox::clicked, this, &TMainWindow::UpdateFindCaption);
    connect(u.identSizeCheck, &QCheckBox::clicked, this, &TMainWindow::UpdateFindCaption);
    connect(u.FilterBtn, &QPushButton::clicked, this, &TMainWindow::FilterBtnClick);
    connect(u.FolderTwoCheckBox, &QCheckBox::clicked, this, &TMainWindow::FolderTwoCheckBoxClick);
    for (QRadioButton* r : {u.InsideAllFoldersRadio, u.DiffSubfoldersRadio, u.DiffBaseFoldersRadio, u.CertainFileRadio})
        connect(r, &QRadioButton::clicked, this, &TMainWindow::WhichFoldersClick);
    connect(u.BrowseBtn, &QPushButton::clicked, this, &TMainWindow::BrowseBtnClick);
    connect(u.BrowseBtn2, &QPushButton::clicked, this, &TMainWindow::BrowseBtn2Click);
    connect(u.BrowseCertainFileBtn, &QPushButton::clicked, this, &TMainWindow::BrowseCertainFileBtnClick);
    connect(u.FindBtn, &QPushButton::clicked, this, &TMainWindow::FindBtnClick);
    connect(u.ESCBtn, &QPushButton::clicked, this, &TMainWindow::EscBtnClick);

    auto* maxFilesPopup = new QMenu(this);
    maxFilesPopup->setObjectName(QStringLiteral("maxFilesPopup"));
    QAction* noLimit = maxFilesPopup->addAction(QStringLiteral("ohne Begrenzung"));
    noLimit->setObjectName(QStringLiteral("noLimit1"));
    connect(noLimit, &QAction::triggered, this, [this] {
        ui_->maxFilesEd->clear();
        ui_->FindBtn->setFocus();
    });
    for (QWidget* w : {static_cast<QWidget*>(u.maxFilesEd), static_cast<QWidget*>(u.LimitLabel1),
                       static_cast<QWidget*>(u.LimitLabel2)})
        connect(w, &QWidget::customContextMenuRequested, this,
                [w, maxFilesPopup](const QPoint& pos) { maxFilesPopup->popup(w->mapToGlobal(pos)); });
    defaultButton_ = u.FindBtn;
    ShowEditInUse(u.FolderEd2, false);
    ShowEditInUse(u.CertainFileEd, false);
    PercentEdChange();
    NamePercentEdChange();
}

void TMainWindow::UpdateFindCaption() {
    const Ui::TMainWindow& u = *ui_;
    const bool contents = u.CompareContentsCheck->isChecked();
    int phrase = ParsePercent(Native(u.PercentEd->text())) >= 100 ? mpFindDuplicates : mpFindSimilarFiles;
    if (u.ImagesRadio->isChecked()) phrase = mpFindSimilarImages;
    if (u.CompareNamesCheck->isChecked() && !contents)
        phrase = (ParsePercent(Native(u.NamePercentEd->text())) < 100 || u.DifferentExtsCheck->isChecked())
                     ? mpFindSimilarNames
                     : mpFindSameNames;
    u.FindBtn->setText(MainText(phrase));
}

namespace {
// Red grows as the minimum drops: black at 100 %, full at 80 % and below.
void ColourPercent(QLineEdit* edit, int value) {
    const int red = std::min(100 - value, 20) * 12;
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor(red, 0, 0));
    edit->setPalette(pal);
}
} // namespace

void TMainWindow::PercentEdChange() {
    const int value = ParsePercent(Native(ui_->PercentEd->text()));
    ui_->incl100Check->setVisible(value != 100);
    UpdateFindCaption();
    ColourPercent(ui_->PercentEd, value);
}

void TMainWindow::NamePercentEdChange() {
    ColourPercent(ui_->NamePercentEd, ParsePercent(Native(ui_->NamePercentEd->text())));
    UpdateFindCaption();
}

void TMainWindow::StepPercent(QLineEdit* edit, int step) {
    int value = ParsePercent(Native(edit->text())) / 10 * 10 + step;
    value = std::clamp(value, 60, 100);
    edit->setText(QString::number(value) + u'%');
}

void TMainWindow::MaxFilesEdChange() {
    bool ok = false;
    const int value = ui_->maxFilesEd->text().trimmed().toInt(&ok);
    const bool limited = ok && value >= 1;
    QPalette pal = ui_->maxFilesEd->palette();
    pal.setColor(QPalette::Base, limited ? palette().color(QPalette::Base) : QColor(0xF0, 0xF0, 0xF0));
    ui_->maxFilesEd->setPalette(pal);
    const QString labelStyle = limited ? QString() : QStringLiteral("color: #707070;");
    ui_->LimitLabel1->setStyleSheet(labelStyle);
    ui_->LimitLabel2->setStyleSheet(labelStyle);
}

void TMainWindow::CompareNamesCheckClick() {
    if (ui_->CompareNamesCheck->isChecked()) EnableAllExcept(ui_->ConfigPanel3, ui_->CompareNamesCheck);
    else DisableAllExcept(ui_->ConfigPanel3, ui_->CompareNamesCheck);
    UpdateFindCaption();
}

void TMainWindow::WhatContentClick() {
    UpdateFindCaption();
    filter_.images = ui_->ImagesRadio->isChecked();
    if (ui_->CompareContentsCheck->isChecked()) {
        EnableAllExcept(ui_->ConfigPanel2, ui_->CompareContentsCheck);
        if (filter_.images) filter_.UseImagePreset();
        else filter_.DropImagePreset();
        ui_->FilterLabel->setText(Q(filter_.Summary()));
    } else {
        DisableAllExcept(ui_->ConfigPanel2, ui_->CompareContentsCheck);
    }
    PercentEdChange();
}

void TMainWindow::FilterBtnClick() {
    OpenFilterDialog(this, filter_);
    ui_->FilterLabel->setText(Q(filter_.Summary()));
    if (filter_.images) {
        if (ParsePercent(Native(ui_->PercentEd->text())) >= 100) ui_->PercentEd->setText(QStringLiteral("80%"));
        ui_->ImagesRadio->setChecked(true);
    } else {
        ui_->BytesRadio->setChecked(true);
    }
    UpdateFindCaption();
}

void TMainWindow::FolderTwoCheckBoxClick() {
    Ui::TMainWindow& u = *ui_;
    if (u.FolderTwoCheckBox->isChecked()) {
        if (u.FolderEd2->text().isEmpty()) u.FolderEd2->setText(rememberedFolder2_);
        u.DiffBaseFoldersRadio->setEnabled(true);
        u.DiffBaseFoldersRadio->setChecked(true);
        u.FolderEd2->setFocus();
    } else {
        if (!u.FolderEd2->text().isEmpty()) rememberedFolder2_ = u.FolderEd2->text();
        u.FolderEd2->clear();
        const bool wasChecked = u.DiffBaseFoldersRadio->isChecked();
        u.DiffBaseFoldersRadio->setEnabled(false);
        if (wasChecked) u.DiffSubfoldersRadio->setChecked(true);
    }
    ShowEditInUse(u.FolderEd2, u.FolderTwoCheckBox->isChecked());
}

void TMainWindow::WhichFoldersClick() {
    Ui::TMainWindow& u = *ui_;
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

void TMainWindow::BrowseBtnClick() {
    const QString folder = BrowseForFolder(this, MainText(mpChooseBaseFolder), ui_->FolderEd->currentText().trimmed());
    if (!folder.isEmpty()) ui_->FolderEd->setCurrentText(folder);
}

void TMainWindow::BrowseBtn2Click() {
    QString start = ui_->FolderEd2->text().trimmed();
    if (start.isEmpty()) start = rememberedFolder2_;
    const QString folder = BrowseForFolder(this, MainText(mpChooseSecondFolder), start);
    if (folder.isEmpty()) return;
    ui_->FolderEd2->setText(folder);
    if (!ui_->FolderTwoCheckBox->isChecked()) {
        ui_->FolderTwoCheckBox->setChecked(true);
        FolderTwoCheckBoxClick();
        ui_->FolderEd2->setText(folder);
    }
}

void TMainWindow::BrowseCertainFileBtnClick() {
    QString start = ui_->CertainFileEd->text().trimmed();
    if (start.isEmpty()) start = rememberedCertainFile_;
    const QString file = QFileDialog::getOpenFileName(this, ui_->BrowseCertainFileBtn->text().remove(u'&'), start);
    if (file.isEmpty()) return;
    ui_->CertainFileRadio->setChecked(true);
    WhichFoldersClick();
    ui_->CertainFileEd->setText(file);
}

void TMainWindow::FocusChanged(QWidget* now) {
    if (!now || !ui_->StartSheet->isAncestorOf(now)) return;
    // The button that Return presses follows the part of the page being edited.
    if (ui_->DirPanel1->isAncestorOf(now)) defaultButton_ = ui_->BrowseBtn;
    else if (ui_->DirPanel2->isAncestorOf(now)) defaultButton_ = ui_->BrowseBtn2;
    else if (now == ui_->CertainFileEd) defaultButton_ = ui_->BrowseCertainFileBtn;
    else defaultButton_ = ui_->FindBtn;
    for (QPushButton* b : {ui_->BrowseBtn, ui_->BrowseBtn2, ui_->BrowseCertainFileBtn, ui_->FindBtn})
        b->setDefault(b == defaultButton_);
}

void TMainWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        ui_->PageControl->currentWidget() == ui_->StartSheet && defaultButton_ && defaultButton_->isEnabled()) {
        defaultButton_->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && ui_->EscBtn2->isEnabled()) {
        EscBtnClick();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainWindow::LayoutTitlePanels() {
    const int h = height();
    auto setHeight = [](QWidget* panel, int height) { panel->setFixedHeight(height); };
    setHeight(ui_->FilesTitlePanel, h <= 700 ? 1 : titlePanelHeights_[0]);
    ui_->FilesTitlePanel->setVisible(h > 700);
    ui_->MethodTitlePanel->setFixedHeight(h <= 590 ? 1 : titlePanelHeights_[1]);
    ui_->StartTitlePanel->setFixedHeight(h <= 590 ? 1 : titlePanelHeights_[2]);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutTitlePanels();
}

// ---------------------------------------------------------------------------
// Menus and language

void TMainWindow::SetUpMenus() {
    Ui::TMainWindow& u = *ui_;
    auto* dateGroup = new QActionGroup(this);
    for (QAction* a : {u.DateViewOff1, u.DateViewDate1, u.DateViewTime1}) dateGroup->addAction(a);
    connect(u.DateViewOff1, &QAction::triggered, this, [this] { DateViewClick(DateMode::Off); });
    connect(u.DateViewDate1, &QAction::triggered, this, [this] { DateViewClick(DateMode::Date); });
    connect(u.DateViewTime1, &QAction::triggered, this, [this] { DateViewClick(DateMode::DateTime); });
    connect(u.Exit1, &QAction::triggered, this, &QWidget::close);
    connect(u.Legend1, &QAction::triggered, this, &TMainWindow::Legend1Click);
    connect(u.About1, &QAction::triggered, this, [this] { ShowAboutBox(this); });
    connect(u.WebPage1, &QAction::triggered, this, [] { OpenHelpPage(QStringLiteral("index.html")); });
    auto savePhrases = [this](bool onlyMissing) {
        LoadLanguageData(true);
        const QString file = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Quillon.txt"),
                                                          QStringLiteral("Text (*.txt)"));
        if (file.isEmpty()) return;
        QString name = file;
        if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".txt");
        if (!SavePhrases(onlyMissing, Native(name))) ShowError(QStringLiteral("File Error\r") + name);
    };
    connect(u.SaveLngAll1, &QAction::triggered, this, [savePhrases] { savePhrases(false); });
    connect(u.SaveLngMissing1, &QAction::triggered, this, [savePhrases] { savePhrases(true); });
    // Export, image preview and tips come with their own windows; until then they are shown but off.
    for (QAction* a : {u.SaveAs1, u.ImagePreview1, u.Hints1}) a->setEnabled(false);
}

void TMainWindow::BuildLanguageMenu() {
    QMenu* menu = ui_->Language1;
    menu->clear();
    auto* group = new QActionGroup(menu);
    TPhraseSystem* system = PhraseSystem();
    if (!system) return;
    for (const TLanguageMenuEntry& entry : system->BuildLanguageMenu(true)) {
        QAction* a = menu->addAction(QString::fromStdU16String(entry.caption));
        a->setData(entry.languageIndex);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] {
            const std::string code = LanguageMenuClick(a->text().toStdU16String());
            if (code.empty()) return;
            WriteSetting(QStringLiteral("Language"), QString::fromStdString(code));
            RefreshAfterLanguageSwitch();
        });
    }
}

void TMainWindow::SetProgramLanguageAndRefresh(const std::string& code) {
    SetProgramLanguage(code);
    RefreshAfterLanguageSwitch();
}

void TMainWindow::RefreshAfterLanguageSwitch() {
    Ui::TMainWindow& u = *ui_;
    u.FilterLabel->setText(Q(filter_.Summary()));
    model_.virtualWord = Q(TranslateText(u"virtuell"));
    sideBox_->viewport()->update();
    mainBox_->viewport()->update();
    baseTitle_ = QStringLiteral(" Quillon   v %1    ").arg(QLatin1String(kQuillonVersion)) + Q(PhraseById(1));
    if (!Running()) setWindowTitle(baseTitle_);
    ::SplitAtLineBreak(PhraseById(3), u.IntroLabel1, u.IntroLabel2);
    const TPhraseSystem* system = PhraseSystem();
    const std::string current = system ? system->CurrentCode() : std::string("DE");
    QFont helpFont = u.HelpLabel1->font();
    helpFont.setPointSize(current == "ZH" ? 10 : font().pointSize());
    u.HelpLabel1->setFont(helpFont);
    u.HelpLabel2->setFont(helpFont);
    for (QAction* a : u.Language1->actions())
        a->setChecked(system && system->IndexOfLanguage(ParentCode(current)) == a->data().toInt());
    RefreshLegendTexts();
    UpdateFindCaption();
}

// ---------------------------------------------------------------------------
// Result page

void TMainWindow::SetUpResultPage() {
    Ui::TMainWindow& u = *ui_;
    PaintVerticalGradient(u.StatusPanel, 0xFFFFFF, StatusPanelColour);
    busy_ = new TBusyImage(u.BusyPage);
    u.BusyPage->layout()->addWidget(busy_);
    mainBox_ = MakeResultBox(u.SelBoxPanelB, "MainBox", new TMainBoxDelegate(this));
    sideBox_ = MakeResultBox(u.SideBoxPanel, "SideBox", new TSideBoxDelegate(this));
    u.SelBoxPanelB->layout()->addWidget(mainBox_);
    u.SideBoxPanel->layout()->addWidget(sideBox_);
    mainBox_->setModel(&model_);
    sideBox_->setModel(&model_);
    sideBox_->setSelectionModel(mainBox_->selectionModel()); // one selection for both boxes
    sideBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    u.SideBoxPanel->setMinimumWidth(90);
    u.SelSplitter->setStretchFactor(0, 1);
    u.SelSplitter->setStretchFactor(1, 0);
    u.SelSplitter->setSizes({600, 194});
    u.ScrollBar->setVisible(false);

    connect(u.ScrollBar, &QScrollBar::valueChanged, this, &TMainWindow::ScrollBarScroll);
    connect(u.PauseBtn, &QPushButton::clicked, this, &TMainWindow::PauseBtnClick);
    connect(u.ContinueBtn, &QPushButton::clicked, this, &TMainWindow::ContinueBtnClick);
    connect(u.EscBtn2, &QPushButton::clicked, this, &TMainWindow::EscBtnClick);

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("ResultPopup"));
    auto add = [&](const char* name, const QString& text, const QKeySequence& key = {}) {
        QAction* a = popup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        mainBox_->addAction(a);
        sideBox_->addAction(a);
        return a;
    };
    connect(add("OpenFile1", QStringLiteral("Datei öffnen/starten"), QKeySequence(QStringLiteral("Ctrl+O"))),
            &QAction::triggered, this, &TMainWindow::OpenFile1Click);
    connect(add("ExploreFolder1", QStringLiteral("Ordner im Explorer anzeigen"), QKeySequence(QStringLiteral("Ctrl+G"))),
            &QAction::triggered, this, &TMainWindow::ExploreFolder1Click);
    connect(add("CopyFilename1", QStringLiteral("Dateiname kopieren"), QKeySequence(QStringLiteral("Ctrl+C"))),
            &QAction::triggered, this, &TMainWindow::CopyFilename1Click);
    popup->addSeparator();
    // Selection tools and export arrive with their own work; shown but off until then.
    add("keepOnlyThisFile1", QStringLiteral("nur diese Datei behalten (in diesem Block)"))->setEnabled(false);
    add("DelSelFromHere1", QStringLiteral("Lösch-Auswahl ab hier entfernen (Rest der Liste)"))->setEnabled(false);
    popup->addSeparator();
    add("ThisFolderToDelete1", QStringLiteral("Dateien in diesem Ordner zum Löschen markieren"))->setEnabled(false);
    add("ThisFolderNoDelete1", QStringLiteral("Dateien in diesem Ordner nicht löschen"))->setEnabled(false);
    popup->addSeparator();
    add("CopyResult1", QStringLiteral("Liste in Zwischenablage kopieren"))->setEnabled(false);
    add("SaveAs2", QStringLiteral("Suchergebnis exportieren als ..."), QKeySequence(QStringLiteral("Ctrl+S")))
        ->setEnabled(false);
    for (QListView* box : {mainBox_, sideBox_}) {
        box->viewport()->installEventFilter(this);
        box->installEventFilter(this);
        connect(box, &QWidget::customContextMenuRequested, this,
                [box, popup](const QPoint& pos) { popup->popup(box->viewport()->mapToGlobal(pos)); });
        connect(box, &QListView::doubleClicked, this, &TMainWindow::OpenFile1Click);
    }
}

void TMainWindow::ShowResultList() {
    busy_->Clear();
    ui_->ResultStack->setCurrentWidget(ui_->SelBoxPanelA);
}

void TMainWindow::ShowBusyImage() {
    ui_->ResultStack->setCurrentWidget(ui_->BusyPage);
    busy_->Clear();
}

int TMainWindow::SelectedRow() const {
    const QModelIndexList rows = mainBox_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TMainWindow::SetScrollRange() {
    QScrollBar* bar = ui_->ScrollBar;
    const int rows = model_.rowCount();
    if (rows == 0) {
        bar->setVisible(false);
        return;
    }
    const int visible = std::max(1, mainBox_->viewport()->height() / ResultRowHeight);
    bar->setRange(0, rows - 1);
    bar->setPageStep(std::min(visible, rows - 1));
    bar->setValue(0);
    bar->setVisible(true);
}

void TMainWindow::ScrollBarScroll(int value) {
    mainBox_->verticalScrollBar()->setValue(value);
    sideBox_->verticalScrollBar()->setValue(value);
}

void TMainWindow::BoxSyncTimerTimer() {
    const int mainTop = mainBox_->verticalScrollBar()->value();
    const int sideTop = sideBox_->verticalScrollBar()->value();
    if (mainTop == sideTop) return;
    const int top = sideBox_->hasFocus() ? sideTop : mainTop;
    ui_->ScrollBar->setValue(top);
    ScrollBarScroll(top);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    const Ui::TMainWindow& u = *ui_;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && (label == u.HelpLabel1 || label == u.HelpLabel2 || label == u.wwwHomepageLabel)) {
            label->setEnabled(false);
            QApplication::processEvents();
            OpenHelpPage(label->toolTip());
            label->setEnabled(true);
            return true;
        }
    }
    const bool mainView = watched == mainBox_->viewport();
    const bool sideView = watched == sideBox_->viewport();
    if (mainView || sideView) {
        QListView* box = mainView ? mainBox_ : sideBox_;
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const int steps = wheel->angleDelta().y() / 120;
            const int delta = steps != 0 ? -2 * steps : (wheel->angleDelta().y() > 0 ? -2 : 2);
            ui_->ScrollBar->setValue(ui_->ScrollBar->value() + delta);
            ScrollBarScroll(ui_->ScrollBar->value());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The context menu acts on the row under the pointer, or on none.
                const QModelIndex index = box->indexAt(mouse->position().toPoint());
                if (index.isValid()) box->setCurrentIndex(index);
                else box->selectionModel()->clearSelection();
                return false;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease && mainView) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = box->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid() && mouse->position().x() <= 17)
                model_.Cycle(index.row());
        }
    }
    if (watched == mainBox_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Space) model_.Cycle(SelectedRow());
            if (key->key() == Qt::Key_Delete) model_.MarkDelete(SelectedRow());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::OpenFile1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(model_.FullPath(row))));
}

void TMainWindow::ExploreFolder1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    const QString path = QString::fromStdString(model_.FullPath(row));
    // Ask the desktop's file manager to show the file selected; open the folder where none answers.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void TMainWindow::CopyFilename1Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    QApplication::clipboard()->setText(DisplayPath(model_.FullPath(row)));
}

void TMainWindow::DateViewClick(DateMode mode) {
    model_.dateMode = mode;
    const int width = mode == DateMode::Off ? 100 : mode == DateMode::Date ? 190 : 240;
    const QList<int> sizes = ui_->SelSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    ui_->SelSplitter->setSizes({std::max(0, total - width), width});
    sideBox_->viewport()->update();
}

void TMainWindow::Legend1Click() { ToggleLegend(this); }

// ---------------------------------------------------------------------------
// The search run

void TMainWindow::FindBtnClick() {
    if (Running()) return;
    Ui::TMainWindow& u = *ui_;
    state_.Set(SearchState::Checking);
    HideLegend();
    for (QLineEdit* e : {u.FolderEd->lineEdit(), u.FolderEd2, u.CertainFileEd})
        if (e) e->deselect();

    TSearchInput in;
    in.folder1 = Native(u.FolderEd->currentText());
    in.folder2 = Native(u.FolderEd2->text());
    in.folderTwoChecked = u.FolderTwoCheckBox->isChecked();
    in.includeSubfolders = u.SubfoldersCheck->isChecked();
    in.includeIdentical = u.incl100Check->isChecked();
    in.compareContents = u.CompareContentsCheck->isChecked();
    in.images = filter_.images;
    in.percentText = Native(u.PercentEd->text());
    in.compareNames = u.CompareNamesCheck->isChecked();
    in.namePercentText = Native(u.NamePercentEd->text());
    in.diffExts = u.DifferentExtsCheck->isChecked();
    in.identSize = u.identSizeCheck->isChecked();
    in.nameLength = editedOptions_.nameLength;
    in.scope = u.DiffBaseFoldersRadio->isChecked()   ? SearchScope::DifferentBaseFolders
               : u.DiffSubfoldersRadio->isChecked() ? SearchScope::DifferentFolders
                                                    : SearchScope::AllFiles;
    in.certainFileChecked = u.CertainFileRadio->isChecked();
    in.certainFileText = Native(u.CertainFileEd->text());
    in.maxFilesText = Native(u.maxFilesEd->text());

    // Show the start page the way the checks leave the input.
    auto writeBack = [&] {
        u.maxFilesEd->setText(QString::fromStdString(in.maxFilesText));
        u.PercentEd->setText(QString::fromStdString(in.percentText));
        u.NamePercentEd->setText(QString::fromStdString(in.namePercentText));
        u.DifferentExtsCheck->setChecked(in.diffExts);
        if (in.certainFileChecked) u.CertainFileEd->setText(QString::fromStdString(in.certainFileText));
        u.FolderEd->setCurrentText(QString::fromStdString(in.folder1));
        u.FolderEd2->setText(QString::fromStdString(in.folder2));
        if (u.FolderTwoCheckBox->isChecked() != in.folderTwoChecked) {
            u.FolderTwoCheckBox->setChecked(in.folderTwoChecked);
            FolderTwoCheckBoxClick();
        }
    };
    bool systemConfirmed = false;
    TCheckOutcome outcome;
    for (;;) {
        outcome = CheckSearchInput(in, systemConfirmed);
        writeBack();
        if (outcome.kind != TCheckOutcome::Kind::Question) break;
        if (AskYesCancel(Q(outcome.text)) != mrYes) return;
        if (outcome.question == CheckQuestion::SystemFolders) systemConfirmed = true;
        else ApplyNestedFolderAnswer(in, outcome.question);
        QApplication::processEvents();
    }
    if (outcome.kind == TCheckOutcome::Kind::Message) {
        ShowMessageBox(Q(outcome.text), mkWarning, mbOK);
        switch (outcome.focus) {
        case CheckFocus::CertainFileEd: u.CertainFileEd->setFocus(); break;
        case CheckFocus::BrowseFolder1: BrowseBtnClick(); break;
        case CheckFocus::BrowseFolder2: BrowseBtn2Click(); break;
        case CheckFocus::None: break;
        }
        return;
    }
    editedOptions_ = outcome.run.options;
    StartRun(outcome.run);
}

void TMainWindow::StartRun(const TSearchRun& run) {
    Ui::TMainWindow& u = *ui_;
    state_.Set(SearchState::Running);
    DisableChildren(u.StartSheet, disabledControls_);
    for (QMenu* m : {u.File1, u.View1, u.Language1}) m->menuAction()->setEnabled(false);
    for (QPushButton* b : {u.AutoSelFoldersBtn, u.AutoSelNamesBtn, u.DelTwinsBtn}) b->setEnabled(false);
    u.PageControl->setCurrentWidget(u.ResultSheet);
    u.PauseBtn->setEnabled(true);
    u.ESCBtn->setEnabled(true);
    u.EscBtn2->setEnabled(true);
    u.EscBtn2->setFocus();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    model_.Clear();
    u.ScrollBar->setVisible(false);
    ShowBusyImage();
    u.StatusMemo->clear();
    RememberBaseFolder(u.FolderEd);
    lastRunOptions_ = run.options;

    host_ = std::make_unique<TSampledHost>();
    host_->pumpHook = pumpHook_;
    worker_ = new TSearchWorker(run, filter_, state_, *host_, this);
    connect(worker_, &QThread::finished, this, &TMainWindow::RunFinished);
    u.ProgressBar->setValue(0);
    sampleTimer_.start();
    worker_->start();
}

void TMainWindow::SampleProgress() {
    if (!host_) return;
    Ui::TMainWindow& u = *ui_;
    TSampledHost::Snapshot s = host_->Take();
    if (s.logCleared) busy_->Clear();
    for (const std::u16string& line : s.newLogLines) busy_->AddLine(Q(line));
    if (s.memoChanged) {
        QStringList lines;
        for (const std::u16string& l : s.memo) lines << Q(l).replace(u'\r', u' ');
        u.StatusMemo->setPlainText(lines.join(u'\n'));
        u.StatusMemo->verticalScrollBar()->setValue(u.StatusMemo->verticalScrollBar()->maximum());
    }
    if (s.titleChanged && !closing_) setWindowTitle(Q(s.title));
    u.ProgressBar->setMaximum(std::max(1, host_->progressMax.load()));
    u.ProgressBar->setValue(std::min(host_->progress.load(), u.ProgressBar->maximum()));
}

void TMainWindow::RunFinished() {
    Ui::TMainWindow& u = *ui_;
    SampleProgress();
    sampleTimer_.stop();
    priority_.Restore();
    TFileSearch& search = worker_->Search();
    const ResultCode code = search.Code();
    const int found = worker_->Found();
    setWindowTitle(baseTitle_);
    if (code == ResultCode::Cancelled) u.StatusMemo->appendPlainText(Q(SearchRunText(srCancelled)));
    RestoreChildren(u.StartSheet, disabledControls_, true);
    for (QMenu* m : {u.File1, u.View1, u.Language1}) m->menuAction()->setEnabled(true);
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : {u.ESCBtn, u.EscBtn2, u.PauseBtn, u.ContinueBtn}) b->setEnabled(false);

    const bool shuttingDown = code == ResultCode::ShuttingDown || closing_;
    const bool hasFound = found > 0 && !shuttingDown;
    if (!shuttingDown) {
        TResultList rows = std::move(search.Results());
        // The horizontal range follows the widest name; only names that could be wider are measured.
        const QFontMetrics metrics(mainBox_->font());
        int widest = 0;
        std::size_t widestChars = 0;
        for (const TFileItem& row : rows) {
            if (row.name.size() * 2 <= widestChars) continue;
            const int w = metrics.horizontalAdvance(DisplayPath(row.name));
            if (w > widest) {
                widest = w;
                widestChars = row.name.size();
            }
        }
        const TSeekOptionsRec& o = search.Run().options;
        model_.SetResults(std::move(rows), search.Run().relBase, o.compareContents && o.contentMin < 100, widest + 20);
    }
    ShowResultList();
    SetScrollRange();
    const bool twoFolders = !search.Run().base2.empty();
    const bool outOfMemory = search.OutOfMemory();
    worker_->deleteLater();
    worker_ = nullptr;
    host_.reset();
    u.ProgressBar->setValue(0);
    state_.Set(SearchState::Idle);
    emit SearchFinished();
    if (shuttingDown) return;
    if (outOfMemory) ShowMessageBox(Q(SearchRunText(srOutOfMemory)), mkError, mbOK);
    else if (model_.rowCount() == 0 && u.StatusMemo->toPlainText().contains(Q(SearchRunText(srNoDuplicates))))
        ShowInfo(Q(SearchRunText(srNoDuplicates)));
    if (hasFound && twoFolders)
        ShowInfo(Q(SearchRunText(srTwoPathsWarning)) + u'\r' + Q(SearchRunText(srTwoPathsWarning2)));
    if (hasFound) {
        ShowLegend(this);
        activateWindow();
        mainBox_->setFocus();
    }
}

void TMainWindow::EscBtnClick() {
    priority_.Restore();
    state_.Set(SearchState::CancelRequested);
    for (QPushButton* b : {ui_->ESCBtn, ui_->EscBtn2, ui_->PauseBtn, ui_->ContinueBtn}) b->setEnabled(false);
}

void TMainWindow::PauseBtnClick() {
    priority_.Restore();
    state_.Set(SearchState::Paused);
    ui_->PauseBtn->setEnabled(false);
    ui_->ContinueBtn->setEnabled(true);
    ui_->ContinueBtn->setFocus();
}

void TMainWindow::ContinueBtnClick() {
    ui_->ContinueBtn->setEnabled(false);
    state_.Set(SearchState::Running);
    ui_->PauseBtn->setEnabled(true);
    ui_->PauseBtn->setFocus();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (worker_) {
        // Closing stops the run; its results are not shown.
        closing_ = true;
        if (host_) host_->shuttingDown.store(true);
        state_.Set(SearchState::CancelRequested);
        worker_->wait();
        RunFinished();
    }
    SaveRegistryValues(ui_->FolderEd);
    SaveSettings();
    HideLegend();
    event->accept();
}
