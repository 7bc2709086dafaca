/*
 * Builds the property-selection dialog once and keeps it in a guarded pointer, so later openings
 * show the controls as the user last left them. Criteria() reads the radios and point boxes into a
 * TPropertyCriteria, and LoadCriteria writes one back into the controls. ColourPanels reads the
 * controls again after every radio toggle or point change and repaints the four panels. OK accepts
 * only when the criteria read from the controls have some active rule; otherwise an info message
 * appears and the dialog stays open.
 */
#include "window/SelectNamesForm.h"

#include "ui_SelectNamesForm.h"

#include "engine/SearchPhrases.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "language/ui/MessageBoxes.h"

#include <QPointer>

namespace {

enum SelectNamesPhraseNo { phChooseAnOption = 1 };

// The table is built on the first call and reused after that. Entry 0 names the unit, and the
// other entries are looked up by the phrase numbers above.
QString Phrase(int number) {
    static const TPhraseTable& table = MakePhraseTable({
        {u"SelectNamesFormUnit", 0},
        {u"Bitte wählen Sie mindestens eine Option.", phChooseAnOption},
    });
    return QString::fromStdU16String(table.Phrase(number));
}

constexpr uint32_t ActivePanelColour = 14741728;
constexpr uint32_t InactivePanelColour = 14737632;
constexpr uint32_t HeadingColour = 0xD8F4FF;

// Null until the first RunSelectNamesDialog. QPointer sets it back to null if the dialog is
// destroyed with its parent, so the next call builds a fresh dialog.
QPointer<TSelectNamesForm> form;

// Sets the Window colour and turns on auto-fill. Without auto-fill, a plain QWidget or QFrame
// would not paint its background in that colour.
void Paint(QWidget* w, uint32_t colorRef) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorRefToQColor(colorRef));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

TSelectNamesForm::TSelectNamesForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TSelectNamesForm>()) {
    ui->setupUi(this);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Paint(ui->HeadingLabel, HeadingColour);
    QFont bold = ui->HeadingLabel->font();
    bold.setBold(true);
    ui->HeadingLabel->setFont(bold);
    // Item index equals points: index 0 shows "0" and index 10 shows "10". Criteria and
    // LoadCriteria therefore use currentIndex directly as the points.
    for (QComboBox* box : {ui->AgePointsBox, ui->SizePointsBox, ui->DepthPointsBox, ui->CopyNamePointsBox}) {
        for (int points = 0; points <= 10; ++points) box->addItem(QString::number(points));
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ColourPanels(); });
    }
    // toggled fires both for the radio switched off and for the one switched on, so ColourPanels
    // may run twice per choice; it only repaints.
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        connect(radio, &QRadioButton::toggled, this, [this] { ColourPanels(); });
    connect(ui->OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Default criteria fill the controls here; RunSelectNamesDialog loads the caller's criteria
    // right after on first creation.
    LoadCriteria(TPropertyCriteria());

    TranslateForm(this);
}

TSelectNamesForm::~TSelectNamesForm() = default;

// Exactly one radio per group matches the enum value, so each group ends with one checked button.
// Points outside 0..10 are clamped, for example 15 shows as 10 and -3 as 0. Each change repaints
// through the signals, and the final call covers the case where no control changed.
void TSelectNamesForm::LoadCriteria(const TPropertyCriteria& c) {
    ui->AgeOlderRadio->setChecked(c.age == AgeRule::DeleteOlder);
    ui->AgeYoungerRadio->setChecked(c.age == AgeRule::DeleteYounger);
    ui->AgeNoneRadio->setChecked(c.age == AgeRule::None);
    ui->SizeSmallerRadio->setChecked(c.size == SizeRule::DeleteSmaller);
    ui->SizeLargerRadio->setChecked(c.size == SizeRule::DeleteLarger);
    ui->SizeNoneRadio->setChecked(c.size == SizeRule::None);
    ui->DepthUpperRadio->setChecked(c.depth == DepthRule::DeleteUpper);
    ui->DepthDeeperRadio->setChecked(c.depth == DepthRule::DeleteDeeper);
    ui->DepthNoneRadio->setChecked(c.depth == DepthRule::None);
    ui->CopyNameRadio->setChecked(c.copyNames);
    ui->CopyNameNoneRadio->setChecked(!c.copyNames);
    ui->AgePointsBox->setCurrentIndex(std::clamp(c.agePoints, 0, 10));
    ui->SizePointsBox->setCurrentIndex(std::clamp(c.sizePoints, 0, 10));
    ui->DepthPointsBox->setCurrentIndex(std::clamp(c.depthPoints, 0, 10));
    ui->CopyNamePointsBox->setCurrentIndex(std::clamp(c.copyNamePoints, 0, 10));
    ColourPanels();
}

TPropertyCriteria TSelectNamesForm::Criteria() const {
    TPropertyCriteria c;
    // A group with neither direction radio checked reads as None.
    c.age = ui->AgeOlderRadio->isChecked()     ? AgeRule::DeleteOlder
            : ui->AgeYoungerRadio->isChecked() ? AgeRule::DeleteYounger
                                               : AgeRule::None;
    c.size = ui->SizeSmallerRadio->isChecked()  ? SizeRule::DeleteSmaller
             : ui->SizeLargerRadio->isChecked() ? SizeRule::DeleteLarger
                                                : SizeRule::None;
    c.depth = ui->DepthUpperRadio->isChecked()    ? DepthRule::DeleteUpper
              : ui->DepthDeeperRadio->isChecked() ? DepthRule::DeleteDeeper
                                                  : DepthRule::None;
    c.copyNames = ui->CopyNameRadio->isChecked();
    c.agePoints = ui->AgePointsBox->currentIndex();
    c.sizePoints = ui->SizePointsBox->currentIndex();
    c.depthPoints = ui->DepthPointsBox->currentIndex();
    c.copyNamePoints = ui->CopyNamePointsBox->currentIndex();
    return c;
}

void TSelectNamesForm::ColourPanels() {
    const TPropertyCriteria c = Criteria();
    // A panel counts as active when its rule has a direction and more than zero points; for
    // example, age DeleteOlder with 0 points stays inactive.
    const bool active[] = {c.age != AgeRule::None && c.agePoints > 0, c.size != SizeRule::None && c.sizePoints > 0,
                           c.depth != DepthRule::None && c.depthPoints > 0, c.copyNames && c.copyNamePoints > 0};
    QFrame* panels[] = {ui->AgePanel, ui->SizePanel, ui->DepthPanel, ui->CopyNamePanel};
    for (int i = 0; i < 4; ++i) Paint(panels[i], active[i] ? ActivePanelColour : InactivePanelColour);
}

void TSelectNamesForm::OkBtnClick() {
    // Returning without accept leaves exec running, so the user can still pick an option.
    if (!Criteria().AnyActive()) {
        ShowInfo(Phrase(phChooseAnOption));
        return;
    }
    accept();
}

TSelectNamesForm* SelectNamesForm() { return form; }

bool RunSelectNamesDialog(QWidget* parent, TPropertyCriteria& criteria) {
    // The controls keep what the user left in them, confirmed or not.
    if (!form) {
        form = new TSelectNamesForm(parent);
        form->LoadCriteria(criteria);
    }
    // exec blocks until OK (accept) or Cancel/close (reject). On reject the caller's criteria stay
    // untouched.
    if (form->exec() != QDialog::Accepted) return false;
    criteria = form->Criteria();
    return true;
}
