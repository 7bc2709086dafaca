// The about box in several languages: texts from the phrase data, the version,
// the icon from the resources, and the button that opens the local overview page.
#include "help/AboutBox.h"
#include "HelpTestApp.h"
#include "help/HelpPages.h"

#include "language/PhraseSystem.h"

#include <gtest/gtest.h>

#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace {

// Registered in SetUp as the handler for file URLs, so opening a local page from the box only
// records the URL here.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Must be a slot because setUrlHandler calls it by the name "Open".
    void Open(const QUrl& url) { urls << url; }
};

class AboutBox : public ::testing::Test {
protected:
    // Loads the phrase file from the source tree into the global phrase system; an unreadable file
    // or one without groups stops the test before any box is built.
    void SetUp() override {
        EnsureApplication();
        QFile file(QStringLiteral(QUILLON_PHRASE_SOURCE));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TWideStringList lines;
        lines.SetTextFromUnicode(QString::fromUtf8(file.readAll()).toStdU16String());
        PhraseSystem()->ParsePhraseLines(lines, false);
        ASSERT_GT(PhraseSystem()->GroupCount(), 0);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The tests leave French current, so German is restored for whatever runs next, and the
        // URL handler is removed.
        PhraseSystem()->SetCurrentCode("DE");
    }
    TUrlCatcher catcher;
};

} // namespace

// For each language a new box is built after switching, and its button must open index.html in
// that language's help folder; French expects the English folder.
TEST_F(AboutBox, ShowsTranslatedTextsVersionCreditsAndOpensTheOverview) {
    struct Case {
        const char* language;
        const char* title;
        const char* button;
        const char* credits;
        const char* helpFolder;
    };
    const Case cases[] = {
        {"DE", "Über Quillon", "Hilfeseiten öffnen", "Deutsche Fassung: Quillon-Team", "de"},
        {"EN", "About Quillon", "Open the help pages", "English translation: the Quillon team", "en"},
        {"FR", "À propos de Quillon", "Ouvrir les pages d'aide", "Traduction française : l'équipe Quillon", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        PhraseSystem()->SetCurrentCode(c.language);
        TAboutBox box;
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(box.HelpBtn->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(box.CreditsLabel->text(), QString::fromUtf8(c.credits));
        // The title must equal phrase 1 and must not be empty, so two empty strings cannot pass.
        EXPECT_EQ(box.TitleLabel->text(), QString::fromStdU16String(PhraseById(1)));
        EXPECT_FALSE(box.TitleLabel->text().isEmpty());
        EXPECT_EQ(box.VersionLabel->text(), QStringLiteral("1.8d"));

        ASSERT_TRUE(box.HelpBtn->isEnabled()) << "the build tree's help pages were not found";
        // Cleared before each click, so the count checks only this click.
        catcher.urls.clear();
        box.HelpBtn->click();
        ASSERT_EQ(catcher.urls.size(), 1);
        QFileInfo opened(catcher.urls.front().toLocalFile());
        EXPECT_EQ(opened.fileName(), QStringLiteral("index.html"));
        EXPECT_EQ(opened.dir().dirName(), QString::fromUtf8(c.helpFolder));
        EXPECT_TRUE(opened.isFile());
        EXPECT_TRUE(box.HelpBtn->isEnabled());
    }
}

// Checks each size from 16 to 256: the pixmap has that size, the bottom-left corner (0, size - 1)
// is fully transparent, and the point at three fifths, for 16 the pixel (9, 9), is nearly opaque.
TEST_F(AboutBox, IconComesFromTheResourcesAtEverySize) {
    QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QPixmap pixmap = icon.pixmap(size, size);
        EXPECT_EQ(pixmap.size(), QSize(size, size)) << size;
        // The corners are transparent, the middle is drawn.
        QImage image = pixmap.toImage();
        EXPECT_EQ(qAlpha(image.pixel(0, size - 1)), 0) << size;
        EXPECT_GT(qAlpha(image.pixel(size * 3 / 5, size * 3 / 5)), 200) << size;
    }
}

#include "AboutBoxTest.moc"
