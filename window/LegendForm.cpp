#include "window/LegendForm.h"

#include "ui_LegendForm.h"

#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "window/MarkPictures.h"

#include <QPointer>

namespace {

constexpr uint32_t kTopColor = 15268348;
constexpr uint32_t kBottomColor = 12245730;
constexpr int kGeneralKeepPhrase = 2;

QPointer<TLegendForm> legend;

} // namespace

TLegendForm::TLegendForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TLegendForm>()) {
    ui->setupUi(this);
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

void ShowLegend(QWidget* mainWindow) {
    TLegendForm* form = LegendForm(mainWindow);
    if (form->isVisible()) return;
    form->SetTexts();
    form->show();
    if (mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        form->move(main.left() + main.width() - form->frameGeometry().width() - 60, main.top() + 60);
    }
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
    if (legend) legend->SetTexts();
}
