/*
 * Shows a file filter in the kept dialog and writes it back on OK. LoadFilter fills the controls
 * and the two KB members, and each edit afterwards updates those members and the MB labels and
 * enables OK. OkBtnClick hands the controls to StoreFilter, which writes them into the target that
 * OpenFilterDialog sets only for the length of the modal run. The test hook takes the place of the
 * real image-decoder check.
 */
#include "window/FilterForm.h"

#include "ui_FilterForm.h"

#include "engine/ImageDecoder.h"
#include "engine/SearchPhrases.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "language/ui/MessageBoxes.h"

#include <QLocale>
#include <QPointer>

namespace {

enum FilterFormPhraseNo { phNoImageDecoding = 1 };

// Built once, on the first call, because of the function-local static.
const TPhraseTable& Table() {
    static const TPhraseTable& table =
        MakePhraseTable({{u"FilterFormUnit", 0},
                         {u"GDI+ ist nicht verfügbar (für den Bildvergleich).#13#Bitte informiere dich auf der Quillon "
                          u"Homepage über GDI+",
                          phNoImageDecoding}});
    return table;
}

QString Phrase(int number) { return QString::fromStdU16String(Table().Phrase(number)); }

// The QPointer turns null when the dialog is destroyed, for example together with its parent, so
// OpenFilterDialog creates a new one instead of using a dangling pointer.
QPointer<TFilterForm> form;
// Empty unless a test sets it; then the real decoder check runs.
std::function<bool()> decodingCheck;

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

} // namespace

bool ImageDecodingAvailable() {
    if (decodingCheck) return decodingCheck();
    return imagedecoder::DecodersAvailable();
}

void SetImageDecodingCheckForTests(std::function<bool()> check) { decodingCheck = std::move(check); }

// Example: 1536 KB with minimum gives 1.5, so the text is "( >= 1.5 MB )" with the locale's
// decimal sign. 20 KB gives about 0.02 and is raised to 0.1. 0 KB as the minimum still gives "( >=
// 0.0 MB )".
QString MbLabelText(int64_t kb, bool minimum) {
    // The largest maximum stands for no limit: "<= 2,048 MB" would hide that
    // larger files are searched too.
    if (!minimum && kb == FilterNoMaxKb) return {};
    double mb = static_cast<double>(kb) / 1024.0;
    if (kb > 0 && mb < 0.05) mb = 0.1; // a real limit never reads as 0.0
    return QStringLiteral("( %1 %2 MB )")
        .arg(minimum ? QStringLiteral(">=") : QStringLiteral("<="), QLocale().toString(mb, 'f', 1));
}

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFilterForm>()) {
    ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorRefToQColor(65536));
    setPalette(pal);

    connect(ui->minKbEd, &QLineEdit::textChanged, this, [this] { minKbEdChange(); });
    connect(ui->maxKbEd, &QLineEdit::textChanged, this, [this] { maxKbEdChange(); });
    connect(ui->PositivEd, &QComboBox::editTextChanged, this, [this] { PositivEdChange(); });
    connect(ui->NegativEd, &QLineEdit::textChanged, this, [this] { EnableOk(); });
    connect(ui->NeverEd, &QLineEdit::textChanged, this, [this] { EnableOk(); });
    // toggled also fires for setChecked from code, so loading a filter enables OK as well. The
    // preset, however, follows only the user's clicks below.
    connect(ui->ImagesCheck, &QCheckBox::toggled, this, [this] { EnableOk(); });
    connect(ui->ImagesCheck, &QCheckBox::clicked, this, [this](bool checked) { ImagesCheckClick(checked); });
    connect(ui->OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this);
}

TFilterForm::~TFilterForm() = default;

void TFilterForm::LoadFilter(const TFileFilter& filter) {
    minKb_ = filter.minKb;
    maxKb_ = filter.maxKb;
    // No minimum and no maximum both show as an empty field rather than as a number.
    ui->minKbEd->setText(minKb_ == 0 ? QString() : QString::number(minKb_));
    ui->maxKbEd->setText(maxKb_ == FilterNoMaxKb ? QString() : QString::number(maxKb_));
    ui->minMbLabel->setText(MbLabelText(minKb_, true));
    ui->maxMbLabel->setText(MbLabelText(maxKb_, false));
    // Filled on every opening, so the dialog never shows a list that is not in force.
    ui->NeverEd->setText(FromUtf8(filter.neverList).trimmed().toLower());
    ui->PositivEd->setEditText(FromUtf8(filter.positiveText));
    ui->NegativEd->setText(FromUtf8(filter.negativeText));
    ui->ImagesCheck->setChecked(filter.images);
    if (filter.images && filter.positiveText.empty())
        ui->PositivEd->setEditText(QString::fromLatin1(ImagePreset.data(), qsizetype(ImagePreset.size())));
    // Called directly so that the negative field's greying matches the loaded text even when
    // setEditText emits no change.
    PositivEdChange();
    // Must come last, because every setText and setChecked above fires a change slot that enables
    // OK.
    ui->OkBtn->setEnabled(false);
}

void TFilterForm::StoreFilter(TFileFilter& filter) const {
    filter.images = ui->ImagesCheck->isChecked();
    filter.minKb = minKb_;
    filter.maxKb = maxKb_;
    filter.SetTexts(Utf8(ui->PositivEd->currentText().trimmed()), Utf8(ui->NegativEd->text().trimmed()));
    filter.SetNeverText(Utf8(ui->NeverEd->text().trimmed()));
}

void TFilterForm::EnableOk() { ui->OkBtn->setEnabled(true); }

void TFilterForm::minKbEdChange() {
    // 0 is the value given for no minimum, just as FilterNoMaxKb is for the maximum below.
    minKb_ = ParseKbEntry(Utf8(ui->minKbEd->text()), 0);
    ui->minMbLabel->setText(MbLabelText(minKb_, true));
    EnableOk();
}

void TFilterForm::maxKbEdChange() {
    maxKb_ = ParseKbEntry(Utf8(ui->maxKbEd->text()), FilterNoMaxKb);
    ui->maxMbLabel->setText(MbLabelText(maxKb_, false));
    EnableOk();
}

void TFilterForm::PositivEdChange() {
    // A positive list makes the negative one ineffective: show it greyed.
    const bool positive = !ui->PositivEd->currentText().trimmed().isEmpty();
    ui->NegLabel->setEnabled(!positive);
    QPalette pal = ui->NegativEd->palette();
    // Greyed by giving the field the window's background colour instead of white.
    pal.setColor(QPalette::Base, positive ? palette().color(QPalette::Window) : QColor(Qt::white));
    ui->NegativEd->setPalette(pal);
    EnableOk();
}

void TFilterForm::ImagesCheckClick(bool checked) {
    const QString preset = QString::fromLatin1(ImagePreset.data(), qsizetype(ImagePreset.size()));
    const QString text = ui->PositivEd->currentText().trimmed();
    if (checked && text.isEmpty()) ui->PositivEd->setEditText(preset);
    else if (!checked && text.toLower() == preset) ui->PositivEd->setEditText(QString());
}

void TFilterForm::OkBtnClick() {
    if (target_) {
        StoreFilter(*target_);
        // Without image decoding the pixel comparison is switched off in the stored filter and a
        // warning is shown; the dialog is still accepted.
        if (target_->images && !ImageDecodingAvailable()) {
            target_->images = false;
            ShowMessageBox(Phrase(phNoImageDecoding), mkWarning, mbOK);
        }
    }
    accept();
}

TFilterForm* FilterForm() { return form; }

bool OpenFilterDialog(QWidget* parent, TFileFilter& filter) {
    if (!form) form = new TFilterForm(parent);
    form->LoadFilter(filter);
    form->SetTarget(&filter);
    const bool ok = form->exec() == QDialog::Accepted;
    // Cleared after the run so that a later OK can never write into a filter the caller no longer
    // holds.
    form->SetTarget(nullptr);
    return ok;
}
