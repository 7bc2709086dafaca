/*
 * Builds the modal about dialog: a title panel with a vertical gradient holding the application
 * icon, the name and a phrase, then the version, the translators' credit line and a button that
 * opens the overview help page. The constructor creates every widget and layout first, runs
 * TranslateForm over the finished tree, and only then sets the two texts fetched by phrase ID.
 * ApplicationIcon makes sure the icon resources are initialised once before it reads them.
 * ShowAboutBox creates the dialog on the stack and blocks in exec until it is closed.
 */
#include "help/AboutBox.h"

#include "help/HelpPages.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"

#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kTitleTopColor = 0xFFFFFF;
constexpr uint32_t kTitleBottomColor = 16176802; // the start page's title panel
constexpr uint32_t kFontColor = 65536;

const QString kOverviewPage = QStringLiteral("index.html");

// Carriage returns become newlines so QLabel breaks lines: a "\r\n" pair turns into two newlines
// (a blank line), a lone "\r" into one.
QString PhraseText(int id) {
    QString text = QString::fromStdU16String(PhraseById(id));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

} // namespace

// The resources sit in a static library; naming their initialiser makes the
// linker keep them. Outside any namespace, as the macro requires.
static void InitIconResources() {
    // A function-local static is initialised exactly once by the language rules, so
    // Q_INIT_RESOURCE does not run again on every ApplicationIcon call.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

QIcon ApplicationIcon() {
    InitIconResources();
    QIcon icon;
    // Each PNG is registered with its own size, so QIcon can choose by size; the pixmap(64, 64)
    // request in the constructor matches the 64 file exactly.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quillon-%1.png").arg(size), QSize(size, size));
    // The SVG is added only when the image plugins report "svg"; otherwise the icon has just the
    // fixed-size pictures.
    if (QImageReader::supportedImageFormats().contains("svg")) icon.addFile(QStringLiteral(":/icons/quillon.svg"));
    return icon;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("Über Quillon"));
    setWindowIcon(ApplicationIcon());
    // A window-text colour set on the dialog's palette is inherited by the child labels that set
    // no colour of their own.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorRefToQColor(kFontColor));
    setPalette(pal);

    auto* titlePanel = new QWidget(this);
    titlePanel->setObjectName(QStringLiteral("AboutTitlePanel"));
    PaintVerticalGradient(titlePanel, kTitleTopColor, kTitleBottomColor);
    auto* iconImage = new QLabel(titlePanel);
    iconImage->setObjectName(QStringLiteral("IconImage"));
    iconImage->setPixmap(ApplicationIcon().pixmap(64, 64));
    auto* nameLabel = new QLabel(QStringLiteral("Quillon"), titlePanel);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont big = nameLabel->font();
    // The name is 1.8 times the default point size, e.g. 9 pt becomes 16.2 pt.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    nameLabel->setFont(big);
    TitleLabel = new QLabel(titlePanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setWordWrap(true);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(TitleLabel);
    auto* titleRow = new QHBoxLayout(titlePanel);
    titleRow->setContentsMargins(16, 14, 24, 14);
    titleRow->setSpacing(14);
    titleRow->addWidget(iconImage, 0, Qt::AlignTop);
    titleRow->addLayout(nameColumn, 1);

    auto* versionCaption = new QLabel(QStringLiteral("Version"), this);
    versionCaption->setObjectName(QStringLiteral("VersionCaptionLabel"));
    VersionLabel = new QLabel(QString::fromLatin1(kQuillonVersion), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    // The version text can be selected with the mouse, so it can be copied.
    VersionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(VersionLabel);
    versionRow->addStretch(1);

    CreditsLabel = new QLabel(this);
    CreditsLabel->setObjectName(QStringLiteral("CreditsLabel"));
    CreditsLabel->setWordWrap(true);

    HelpBtn = new QCommandLinkButton(QStringLiteral("Hilfeseiten öffnen"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    // Not auto-default: giving it focus does not make it the button that Enter presses.
    HelpBtn->setAutoDefault(false);
    // Without installed pages the button would promise something it cannot do.
    HelpBtn->setEnabled(!HelpPagePath(kOverviewPage, PhraseSystem()->CurrentCode()).isEmpty());
    connect(HelpBtn, &QCommandLinkButton::clicked, this, &TAboutBox::HelpBtnClick);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("AboutButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 16);
    body->setSpacing(10);
    body->addLayout(versionRow);
    body->addWidget(CreditsLabel);
    body->addWidget(HelpBtn);
    body->addWidget(buttons);

    // The outer layout has no margins, so the title panel reaches the dialog's edges; only the
    // body below it gets margins.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(titlePanel);
    outer->addLayout(body);

    // TranslateForm runs once all widgets exist, so it sees the whole tree.
    TranslateForm(this);
    // Texts fetched by ID are already in the current language.
    TitleLabel->setText(PhraseText(1));
    CreditsLabel->setText(PhraseText(kTranslatorCreditsId));
    // A language without a credit line leaves the label empty; hiding it avoids an empty gap in
    // the column.
    CreditsLabel->setVisible(!CreditsLabel->text().isEmpty());
    setMinimumWidth(420);
    // The size is fitted only after the final texts are set, and it never goes below the 420
    // minimum width.
    adjustSize();
}

// The button is off only while OpenHelpPage runs; its result is ignored and the button is enabled
// again whatever happened.
void TAboutBox::HelpBtnClick() {
    HelpBtn->setEnabled(false);
    OpenHelpPage(kOverviewPage);
    HelpBtn->setEnabled(true);
}

void ShowAboutBox(QWidget* parent) {
    // exec blocks until the dialog closes; the dialog and its child widgets are destroyed when the
    // function returns.
    TAboutBox box(parent);
    box.exec();
}
