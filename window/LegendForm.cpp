#include "window/LegendForm.h"

#include "ui_LegendForm.h"

#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "window/MarkPictures.h"

#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

constexpr uint32_t kTopColor = 15268348;
constexpr uint32_t kBottomColor = 12245730;
constexpr int kGeneralKeepPhrase = 2;

QPointer<TLegendForm> legend;

} // namespace

TLegendForm::TLegendForm(QWidget* parent)
    // A tool window of the main window: above it, not above other programs or
    // the main window's dialogs, and never taking the keyboard when it appears.
    : QWidget(parent, Qt::Tool), ui(std::make_unique<Ui::TLegendForm>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorRefToQColor(65536));
    setPalette(pal);
    PaintVerticalGradient(this, kTopColor, kBottomColor);
    ui->KeepImage->setPixmap(MarkPicture(Mark::Keep));
    ui->KeepHandImage->setPixmap(MarkPicture(Mark::KeepProtected));
    ui->DeleteImage->setPixmap(MarkPicture(Mark::Delete));
    ui->DeletedImage->setPixmap(MarkPicture(Mark::Deleted));
    TranslateForm(this);
    SetTexts();
}

TLegendForm::~TLegendForm() = default;

void TLegendForm::SetTexts() {
    QString text = QString::fromStdU16String(PhraseById(kGeneralKeepPhrase));
    // Without phrase data (a build whose sections were not appended) the row must not stay blank.
    if (text.isEmpty())
        text = QStringLiteral("Datei bleibt vorhanden (Standardvorgabe)\rkann aber durch Funktion "
                              "»Auswahl nach ...« in eine Lösch-Markierung geändert werden!");
    text.replace(QChar(u'\r'), QChar(u'\n'));
    ui->KeepLabel->setText(text);
    adjustSize();
}

TLegendForm* LegendForm(QWidget* mainWindow) {
    if (!legend) legend = new TLegendForm(mainWindow);
    return legend;
}

QPoint LegendPlace(const QRect& main, const QRect& list, const QSize& inside, const QMargins& frame,
                   const QRect& screen) {
    constexpr int gap = 8;
    const QSize legend = inside.grownBy(frame);
    // Beside the main window, level with its list, where the screen has room.
    const int top = std::clamp(list.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - legend.height()));
    if (main.right() + gap + legend.width() <= screen.right() + 1) return {main.right() + 1 + gap, top};
    if (main.left() - gap - legend.width() >= screen.left()) return {main.left() - gap - legend.width(), top};
    // Otherwise in the list's bottom right corner, clear of the buttons above
    // the list and of its scroll bar.
    constexpr int scrollRoom = 24;
    return {std::max(list.left(), list.right() + 1 - legend.width() - scrollRoom),
            std::max(list.top(), list.bottom() + 1 - legend.height() - gap)};
}

namespace {

// Where the legend was last placed; anywhere else the user has moved it.
QPoint placedAt;

void PlaceLegend(TLegendForm* form, QWidget* mainWindow) {
    // The tips window sits beside the main window; the legend goes beyond it
    // rather than over it.
    const QRect main = mainWindow->frameGeometry();
    QRect beside = main;
    if (const auto* tips = mainWindow->findChild<QWidget*>(QStringLiteral("HintForm")); tips && tips->isVisible())
        beside = beside.united(tips->frameGeometry());
    // The list, or the busy log that stands in its place while a search runs.
    auto* list = mainWindow->findChild<QWidget*>(QStringLiteral("ResultStack"));
    const QRect listRect = list && list->isVisible() ? QRect(list->mapToGlobal(QPoint(0, 0)), list->size()) : main;
    QScreen* screen = mainWindow->screen();
    const QRect area = screen ? screen->availableGeometry() : main;
    // Until the legend has been on screen its frame is unknown: the main
    // window's stands in for it, so the title bar does not reach the buttons.
    const auto margins = [](const QWidget* w) {
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    const QMargins frame =
        form->testAttribute(Qt::WA_WState_Created) && !margins(form).isNull() ? margins(form) : margins(mainWindow);
    placedAt = LegendPlace(beside, listRect, form->size().expandedTo(form->sizeHint()), frame, area);
    form->move(placedAt);
}

} // namespace

void ShowLegend(QWidget* mainWindow) {
    TLegendForm* form = LegendForm(mainWindow);
    if (form->isVisible()) return;
    form->SetTexts();
    if (mainWindow) PlaceLegend(form, mainWindow);
    form->show();
}

void HideLegend() {
    if (legend) legend->hide();
}

bool IsLegendVisible() { return legend && legend->isVisible(); }

void ToggleLegend(QWidget* mainWindow) {
    if (IsLegendVisible()) HideLegend();
    else ShowLegend(mainWindow);
}

void RefreshLegendTexts() {
    if (!legend) return;
    const bool placedByUs = legend->isVisible() && legend->pos() == placedAt;
    legend->SetTexts();
    // Other texts, another size: a taller legend must not grow onto the buttons below the list.
    if (placedByUs && legend->parentWidget()) PlaceLegend(legend, legend->parentWidget());
}
