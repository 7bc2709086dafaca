/*
 * Builds the main window from its generated form and five parts (result view, start page, search,
 * deletion, export), wires their signals and the menus, and passes keys, wheel turns, resizes and
 * the close on to them. The constructor's order matters: widgets exist only after setupUi, the
 * parts' SetUp calls come after it, and the stored language is applied before the texts are
 * refreshed. RefreshAfterLanguageSwitch renews texts, fonts and the checked language entry after
 * each switch. UpdatePreview feeds the preview window; an atomic request counter, read on a
 * one-thread pool, voids answers that a newer request or a hiding has overtaken.
 */
#include "window/MainWindow.h"
#include "Version.h"

#include "help/AboutBox.h"
#include "help/HelpPages.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/MessageBoxes.h"
#include "language/ui/QtTranslation.h"
#include "ui_MainWindow.h"
#include "window/CloseWithDialogs.h"
#include "window/LegendForm.h"
#include "window/PreviewForm.h"
#include "window/SettingsFile.h"
#include "window/TipsForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::string Native(const QString& s) { return s.toStdString(); }

} // namespace

// The parts get the form object before setupUi has created its widgets.
TMainWindow::TMainWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainWindow>()), resultView_(*ui_, this), startPage_(*ui_, this),
      search_(*ui_, this, startPage_, resultView_), deletion_(*ui_, this, resultView_), exporter_(this, resultView_) {
    ui_->setupUi(this);
    SetMainForm(this);
    ui_->PageControl->setCurrentWidget(ui_->StartSheet);
    resultView_.SetUp();
    resultView_.ShowBusyImage();
    SetUpMenus();
    startPage_.SetUp();
    search_.SetUp();
    // Forwards the search part's finish as the window's own signal; the queued tips connection in
    // SetUpMenus runs after the direct ones.
    connect(&search_, &TSearchController::SearchFinished, this, &TMainWindow::SearchFinished);
    deletion_.SetUp();
    // Files can be removed once a search has listed some.
    connect(&search_, &TSearchController::SearchFinished, this,
            [this] { ui_->DelTwinsBtn->setEnabled(resultView_.Model().rowCount() > 0); });

    TranslateForm(this);
    startPage_.LoadFolderHistory();
    startPage_.ShowFilterSummary();

    // An empty answer from ChooseStartLanguage keeps the language in force; the setting is written
    // in the language menu's handler.
    const std::string language = ChooseStartLanguage(Native(ReadSetting(QStringLiteral("Language"))));
    if (!language.empty()) SetProgramLanguage(language);
    // Built after the language is set, so the check mark that RefreshAfterLanguageSwitch sets
    // finds its entry.
    BuildLanguageMenu();
    startPage_.EditedOptions().nameLength = ReadCompareMaxLength();
    RefreshAfterLanguageSwitch();

    resultView_.StartBoxSync();
    // These application-wide signals are cut again in the destructor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { startPage_.FocusChanged(now); });
    connect(qApp, &QApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { search_.ApplicationStateChanged(s); });
    WatchCloseRequests(this);
    resize(860, 760);
    previewChecks_.setMaxThreadCount(1);
}

TMainWindow::~TMainWindow() {
    // A header check still running would hand its answer to a window that is gone.
    previewRequest_.fetch_add(1);
    // Queued checks are dropped; waitForDone waits for the running one, which stops at its next
    // file because the counter moved.
    previewChecks_.clear();
    previewChecks_.waitForDone();
    // The application outlives the window: no more of its signals may reach a half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
    resultView_.StopBoxSync();
    search_.StopSampling();
}

// Return or Enter go to the start page's default button first and fall through when it takes none;
// Escape cancels only while its button is enabled.
void TMainWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && startPage_.ClickDefaultButton()) return;
    if (event->key() == Qt::Key_Escape && ui_->EscBtn2->isEnabled()) {
        search_.EscBtnClick();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    startPage_.LayoutTitlePanels();
}

// The search is stopped before the folder history and settings are saved; the preview hides but
// keeps its block, and the close always goes ahead.
void TMainWindow::closeEvent(QCloseEvent* event) {
    search_.StopRunForClose();
    startPage_.SaveFolderHistory();
    SaveSettings();
    HideLegend();
    CloseTips();
    HidePreview(false);
    event->accept();
}

void TMainWindow::SetUpMenus() {
    Ui::TMainWindow& u = *ui_;
    auto* dateGroup = new QActionGroup(this);
    for (QAction* a : {u.DateViewOff1, u.DateViewDate1, u.DateViewTime1}) dateGroup->addAction(a);
    connect(u.DateViewOff1, &QAction::triggered, this, [this] { resultView_.DateViewClick(DateMode::Off); });
    connect(u.DateViewDate1, &QAction::triggered, this, [this] { resultView_.DateViewClick(DateMode::Date); });
    connect(u.DateViewTime1, &QAction::triggered, this, [this] { resultView_.DateViewClick(DateMode::DateTime); });
    connect(u.Exit1, &QAction::triggered, this, &QWidget::close);
    u.Legend1->setCheckable(true);
    connect(u.Legend1, &QAction::triggered, this, &TMainWindow::Legend1Click);
    // The legend's own close button hides it too: the check mark is read when the menu opens.
    connect(u.View1, &QMenu::aboutToShow, this, [this] {
        ui_->Legend1->setChecked(OnStartPage() ? legendOnResultPage_ : IsLegendVisible());
        ui_->Hints1->setChecked(IsTipsVisible());
    });
    u.Hints1->setCheckable(true);
    connect(u.Hints1, &QAction::triggered, this, &TMainWindow::Hints1Click);
    // After a search that found something the tips turn to the result page.
    auto tipsAfterSearch = [this] {
        if (resultView_.Model().rowCount() > 0) ShowTipsWindow();
    };
    connect(&search_, &TSearchController::SearchFinished, this, tipsAfterSearch, Qt::QueuedConnection);
    // The legend explains the result list: it goes away with it and comes back with it.
    connect(u.PageControl, &QTabWidget::currentChanged, this, [this] {
        if (OnStartPage()) {
            legendOnResultPage_ = IsLegendVisible();
            HideLegend();
        } else if (legendOnResultPage_) {
            ShowLegend(this);
        }
    });
    connect(u.About1, &QAction::triggered, this, [this] { ShowAboutBox(this); });
    connect(u.WebPage1, &QAction::triggered, this, [] { OpenHelpPage(QStringLiteral("index.html")); });
    // Writes all phrases or only the missing ones to a file the user names; a cancelled dialog
    // writes nothing, and a name without suffix gets one: list becomes list.txt.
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
    connect(u.ImagePreview1, &QAction::triggered, this, &TMainWindow::ImagePreview1Click);
    // The preview's own switch-off entry unchecks this menu entry, so both stay in step.
    SetPreviewSwitchOffHandler([this] { ui_->ImagePreview1->setChecked(false); });
    connect(resultView_.MainBox()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainWindow::UpdatePreview);
    // A click on the row already selected brings a closed preview back.
    for (QListView* box : {resultView_.MainBox(), resultView_.SideBox()})
        connect(box, &QListView::clicked, this, [this] {
            if (!IsPreviewVisible()) UpdatePreview();
        });
    // The preview goes with the result list and comes back with the next selection.
    connect(u.PageControl, &QTabWidget::currentChanged, this, [] { HidePreview(false); });
    exporter_.SetUp(u.SaveAs1);
}

// Rebuilds the menu with one checkable, exclusive entry per menu entry whose language index is
// valid; without a phrase system the menu stays empty.
void TMainWindow::BuildLanguageMenu() {
    QMenu* menu = ui_->Language1;
    menu->clear();
    auto* group = new QActionGroup(menu);
    TPhraseSystem* system = PhraseSystem();
    if (!system) return;
    const std::vector<TLanguageInfo> languages = system->Languages();
    for (const TLanguageMenuEntry& entry : system->BuildLanguageMenu(true)) {
        if (entry.languageIndex < 0 || entry.languageIndex >= int(languages.size())) continue;
        const QString code = QString::fromStdString(languages[entry.languageIndex].code);
        QAction* a = menu->addAction(QString::fromStdU16String(entry.caption));
        // Each language keeps its own name in every program language, and is found by its code.
        KeepUntranslated(a);
        // RefreshAfterLanguageSwitch compares this code to set the check mark.
        a->setData(code);
        a->setCheckable(true);
        group->addAction(a);
        // Switches first, then stores ParentCode of the code actually in force and refreshes;
        // without a phrase system nothing is stored or refreshed.
        connect(a, &QAction::triggered, this, [this, code] {
            SetProgramLanguage(code.toStdString());
            const TPhraseSystem* system = PhraseSystem();
            if (!system) return;
            WriteSetting(QStringLiteral("Language"), QString::fromStdString(ParentCode(system->CurrentCode())));
            RefreshAfterLanguageSwitch();
        });
    }
}

// Unlike the language menu, writes no Language setting.
void TMainWindow::SetProgramLanguageAndRefresh(const std::string& code) {
    SetProgramLanguage(code);
    RefreshAfterLanguageSwitch();
}

void TMainWindow::RefreshAfterLanguageSwitch() {
    Ui::TMainWindow& u = *ui_;
    startPage_.ShowFilterSummary();
    resultView_.RefreshTexts();
    // The base title joins the version constant and phrase 1; phrase 3 is split at its line break
    // over the two intro labels.
    search_.SetBaseTitle(QStringLiteral(" Quillon   v %1    ").arg(QLatin1String(kQuillonVersion)) + Q(PhraseById(1)));
    ::SplitAtLineBreak(PhraseById(3), u.IntroLabel1, u.IntroLabel2);
    const TPhraseSystem* system = PhraseSystem();
    const std::string current = system ? system->CurrentCode() : std::string("DE");
    QFont helpFont = u.HelpLabel1->font();
    // ZH gets a 10-point help font, every other language the window's point size; without a phrase
    // system DE is assumed.
    helpFont.setPointSize(current == "ZH" ? 10 : font().pointSize());
    u.HelpLabel1->setFont(helpFont);
    u.HelpLabel2->setFont(helpFont);
    UseQtTranslation(current); // Qt's own dialogs speak the program's language too
    // Entry codes are compared with ParentCode of the code in force, the same form the menu stores
    // in the setting.
    const QString shown = QString::fromStdString(ParentCode(current));
    for (QAction* a : u.Language1->actions()) a->setChecked(a->data().toString() == shown);
    RefreshLegendTexts();
    // Open tips are shown again through ShowTipsWindow, which also picks their page and placement
    // anew.
    if (IsTipsVisible()) ShowTipsWindow();
    startPage_.UpdateFindCaption();
}

bool TMainWindow::OnStartPage() const { return ui_->PageControl->currentWidget() == ui_->StartSheet; }

void TMainWindow::Legend1Click() {
    // On the start page the legend would cover the folder field: the choice
    // waits for the result page.
    if (OnStartPage()) legendOnResultPage_ = !legendOnResultPage_;
    else ToggleLegend(this);
    ui_->Legend1->setChecked(OnStartPage() ? legendOnResultPage_ : IsLegendVisible());
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The tips come a moment after the window, once it has its place on the screen.
    if (startupTimerStarted_) return;
    // Later shows, after un-minimising for one, start no second timer.
    startupTimerStarted_ = true;
    QTimer::singleShot(250, this, &TMainWindow::ShowTipsWindow);
}

void TMainWindow::ShowTipsWindow() {
    // 0 is what Hints1Click writes when the user closes the tips.
    if (ReadSetting(QStringLiteral("TipWindow")) == QStringLiteral("0")) return;
    // Only a normal window is moved or raised.
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (normal && screen()) {
        // Room for the tips beside the window: shift it left when the work area is too narrow.
        const QRect work = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        const int free = work.width() - frame.width();
        const int need = TipsWidth() + 8;
        // Work area 1920 wide from x 0, frame 860 wide at x 900, need 308: free is 1060 and the
        // room on the right 1060 − 900 = 160, too little, so left becomes (1060 − 308) / 2 = 376,
        // leaving 376 pixels on the left and 376 + 308 on the right. When free is below need the
        // window goes to the work area's left edge.
        if (free - (frame.left() - work.left()) < need) {
            const int left = std::max(work.left(), (free - need) / 2 + work.left());
            if (left != frame.left()) move(left, frame.top());
        }
    }
    // Page 1 belongs to the start page, page 2 to the result page.
    ShowTips(ui_->PageControl->currentWidget() == ui_->StartSheet ? 1 : 2, this);
    if (normal) raise();
}

// Closing writes 0 so ShowTipsWindow stays silent later; opening clears it first, or
// ShowTipsWindow would return at once.
void TMainWindow::Hints1Click() {
    if (IsTipsVisible()) {
        CloseTips();
        WriteSetting(QStringLiteral("TipWindow"), QStringLiteral("0"));
    } else {
        WriteSetting(QStringLiteral("TipWindow"), QString());
        ShowTipsWindow();
    }
    ui_->Hints1->setChecked(IsTipsVisible());
}

void TMainWindow::ImagePreview1Click() {
    // Switching off forgets the block, so the next switch-on builds the column anew.
    if (ui_->ImagePreview1->isChecked()) UpdatePreview();
    else HidePreview(true);
}

void TMainWindow::UpdatePreview() {
    if (!ui_->ImagePreview1->isChecked()) return;
    // Each call takes a new number; the helper-thread loop and the final show give up once a later
    // call has taken the next one.
    const uint64_t request = previewRequest_.fetch_add(1) + 1;
    const QModelIndex current = resultView_.MainBox()->currentIndex();
    const TResultListModel& model = resultView_.Model();
    const TBlockBounds bounds = BlockBounds(model.Rows(), current.isValid() ? current.row() : -1);
    // Without a current row BlockBounds gets -1; when no block is found the preview stays as it
    // is.
    if (!bounds.found) return;
    const std::string currentPath = current.isValid() ? model.FullPath(current.row()) : std::string();
    // Within the block the preview holds, its pictures are known: walking
    // the rows reads no headers again.
    const std::vector<std::string>* shown = PreviewedPaths(bounds.block);
    if (shown && !shown->empty()) {
        ShowPreviewPictures(bounds.block, *shown, currentPath);
        return;
    }
    // Identical contents look alike: one picture says it all.
    const TSeekOptionsRec& last = search_.LastRunOptions();
    // The loop below then stops after the first picture it accepts.
    const bool identical = last.compareContents && last.contentMin == 100;
    // A fingerprint proves a picture; otherwise its header must (the picture is read by the preview).
    std::vector<std::pair<std::string, bool>> files; // path, proven
    bool unproven = false;
    for (int row = bounds.first; row <= bounds.last; ++row) {
        const TFileInfoRec& rec = model.Row(row).rec;
        if (rec.mark == Mark::Virtual || rec.mark == Mark::Deleted) continue;
        files.emplace_back(model.FullPath(row), rec.fingerprintId > 0);
        // One file without a fingerprint sends the whole list to the helper thread.
        unproven |= rec.fingerprintId <= 0;
    }
    // Runs on the helper thread; the window waits for it before it goes.
    const auto pictures = [this, files = std::move(files), identical, request] {
        std::vector<std::string> paths;
        for (const auto& [path, proven] : files) {
            if (previewRequest_.load() != request) break; // asked again meanwhile: the answer is not wanted
            if (!proven && !LooksLikePicture(path)) continue;
            paths.push_back(path);
            if (identical) break;
        }
        return paths;
    };
    // hidden holds the hide count now: a hiding in between, a newer request or the preview
    // switched off voids the answer.
    const auto show = [this, block = bounds.block, currentPath, request,
                       hidden = PreviewHideCount()](const std::vector<std::string>& paths) {
        if (previewRequest_.load() != request || PreviewHideCount() != hidden || !ui_->ImagePreview1->isChecked())
            return;
        ShowPreviewPictures(block, paths, currentPath);
    };
    // All files proven: no header is read, so the list is built and shown at once on this thread.
    if (!unproven) {
        show(pictures());
        return;
    }
    // Counted on the GUI thread only and counted down there just before the answer is shown, so
    // PreviewCheckPending stays true until then.
    ++pendingChecks_;
    previewChecks_.start([this, pictures, show] {
        auto paths = std::make_shared<std::vector<std::string>>(pictures());
        // The answer is posted to the window's thread; Qt does not run it if the window is gone
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, paths, show] {
                --pendingChecks_;
                show(*paths);
            },
            Qt::QueuedConnection);
    });
}

// An empty list hides the preview but keeps its block; the current file is passed only when
// listed, so otherwise nothing is highlighted, and a preview that has just appeared hands the
// focus back to this window.
void TMainWindow::ShowPreviewPictures(int block, const std::vector<std::string>& paths, const std::string& current) {
    if (paths.empty()) {
        HidePreview(false);
        return;
    }
    const bool listed = std::find(paths.begin(), paths.end(), current) != paths.end();
    if (ShowBlockPreview(this, block, paths, listed ? current : std::string())) activateWindow();
}

void TMainWindow::wheelEvent(QWheelEvent* event) {
    // A wheel turned over the preview scrolls its column even though the event came to the main
    // window.
    if (ForwardWheelToPreview(event->globalPosition().toPoint(), event->angleDelta().y())) {
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}
