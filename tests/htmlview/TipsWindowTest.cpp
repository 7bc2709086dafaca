/*
 * Tests the tips window: where it is placed beside the main window, whether both tips pages render
 * without markup errors or overflow in every language, how pages follow requests and language
 * switches, and how the main window shows, toggles and remembers it. The window is process-wide
 * state reached through HintForm, ShowTips, CloseTips and IsTipsVisible, and the program language
 * is global as well. The fixture's TearDown returns both to German with no tips shown, and the
 * German titles expected later rely on that.
 */
#include "htmlview/HtmlView.h"
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"
#include "window/TipsForm.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns an empty list for a null view, so a form whose view was dropped by CloseTips yields no
// words.
std::vector<std::u16string> Words(THtmlView* view) {
    std::vector<std::u16string> out;
    if (!view) return out;
    for (const TContent* w : view->Words()) out.push_back(w->text);
    return out;
}

// Matches whole words only, so a word that merely contains the text does not count.
bool Has(const std::vector<std::u16string>& words, std::u16string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

class TipsWindow : public ::testing::Test {
protected:
    // Resets the shared language and closes the tips so that no test inherits another's window or
    // language.
    void TearDown() override {
        SetProgramLanguage("DE");
        CloseTips();
    }
};

TEST(TipsWindowPlace, BesideTheMainWindowOrFlushWithTheScreenEdge) {
    const QRect screen(0, 0, 1920, 1080);
    // The tips go 8 pixels past the main window's right edge: 100 + 860 + 8 = 968, at the main
    // window's top. In the second case 1000 + 860 + 8 + 323 = 2191 overshoots 1920, so the window
    // sits flush at 1920 - 323 = 1597.
    EXPECT_EQ(TipsPlace(QRect(100, 50, 860, 760), 323, screen), QPoint(968, 50));
    EXPECT_EQ(TipsPlace(QRect(1000, 40, 860, 760), 323, screen), QPoint(1920 - 323, 40));
    // 1589 + 0 + 8 = 1597, and 1597 + 323 = 1920 ends exactly on the screen edge, so no shift is
    // applied.
    EXPECT_EQ(TipsPlace(QRect(1589, 0, 0, 760), 323, screen), QPoint(1597, 0)); // exactly fits
}

// Every language's tips parse without a broken element, keep within the
// window's width and can be scrolled to their end.
TEST_F(TipsWindow, BothPagesRenderCleanlyInEveryLanguage) {
    const TPhraseSystem* system = PhraseSystem();
    // More than ten languages means the loop runs over real phrase data rather than a near-empty
    // table.
    ASSERT_GT(system->LanguageCount(), 10);
    QWidget main;
    main.setGeometry(0, 0, 400, 300);
    THintForm* form = HintForm(&main);
    for (const TLanguageInfo& language : system->Languages()) {
        SetProgramLanguage(language.code);
        for (int page : {1, 2}) {
            ShowTips(page, &main);
            // The view is fetched again after every ShowTips instead of being kept across pages.
            THtmlView* view = form->View();
            const std::string where = language.code + " page " + std::to_string(page);
            EXPECT_FALSE(view->Document().ErrorSeen()) << where;
            const auto words = Words(view);
            EXPECT_GT(words.size(), 30u) << where;
            // The parser turns stray tags into text beginning with "Unexpected", so this word
            // catches broken markup that ErrorSeen alone might not.
            EXPECT_FALSE(Has(words, u"Unexpected")) << where;
            // Nothing of the markup shows as text.
            for (const auto& w : words) EXPECT_EQ(w.find(u'<'), std::u16string::npos) << where;
            // The page host must be at least as tall as the content, or the end of the tips could
            // not be scrolled into view.
            EXPECT_GE(form->PageHost()->height(), view->ContentHeight()) << where;
            EXPECT_EQ(view->RootBox()->width, form->ScrollArea()->viewport()->width()) << where;
            // Each word must end within its nearest block, so no text runs past the window's
            // width; the word length in the message identifies the offender.
            for (const TContent* w : view->Words())
                EXPECT_LE(w->x + w->width, w->box->NearestBlock()->width) << where << " " << w->text.size();
        }
    }
}

TEST_F(TipsWindow, PagesFollowTheRequestAndTheLanguage) {
    // Before any window has been shown, the width is 323; once shown, it is the real frame width.
    EXPECT_EQ(TipsWidth(), 323);
    EXPECT_FALSE(IsTipsVisible());
    QWidget main;
    main.setGeometry(100, 100, 400, 300);
    THintForm* form = HintForm(&main);
    ShowTips(1, &main);
    EXPECT_TRUE(IsTipsVisible());
    EXPECT_EQ(TipsWidth(), form->frameGeometry().width());
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" Tipps"));
    auto words = Words(form->View());
    EXPECT_TRUE(Has(words, u"Tipps"));
    EXPECT_TRUE(Has(words, u"MP3s"));
    EXPECT_TRUE(Has(words, u"Zuerst"));

    // Page 2 replaces page 1 at once.
    ShowTips(2, &main);
    words = Words(form->View());
    EXPECT_FALSE(Has(words, u"MP3s"));
    EXPECT_TRUE(Has(words, u"Eine"));
    // Page() reports the page that was last requested.
    EXPECT_EQ(form->Page(), 2);

    SetProgramLanguage("EN");
    ShowTips(2, &main);
    words = Words(form->View());
    EXPECT_TRUE(Has(words, u"Tips"));
    EXPECT_TRUE(Has(words, u"good"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" Tips"));

    // A double click opens no editor in the tips.
    TContent* word = form->View()->Words().back();
    QTest::mouseDClick(word->control, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(form->View()->EditorOf(word->box), nullptr);

    // The page follows the window's width.
    form->resize(200, 710);
    // Lets the resize reach the layout before the widths are compared.
    QApplication::processEvents();
    EXPECT_EQ(form->View()->RootBox()->width, form->ScrollArea()->viewport()->width());
    EXPECT_LE(form->View()->RootBox()->width, 200);

    CloseTips();
    EXPECT_FALSE(IsTipsVisible());
    // Closing keeps the form but drops its view.
    EXPECT_EQ(form->View(), nullptr);
}

TEST_F(TipsWindow, MainWindowShowsTogglesAndRemembersTheTips) {
    // An empty TipWindow setting lets the start-up show the tips; "0" records that the user
    // switched them off.
    WriteSetting(QStringLiteral("TipWindow"), QString());
    TMainWindow window;
    window.show();
    // The start-up timer brings the tips for the start page.
    QTRY_VERIFY_WITH_TIMEOUT(IsTipsVisible(), 3000);
    EXPECT_EQ(HintForm(&window)->Page(), 1);

    QAction* hints = window.Form().Hints1;
    ASSERT_TRUE(hints->isEnabled());
    hints->trigger();
    EXPECT_FALSE(IsTipsVisible());
    EXPECT_EQ(ReadSetting(QStringLiteral("TipWindow")), QStringLiteral("0"));
    // Switched off, they stay away.
    window.ShowTipsWindow();
    EXPECT_FALSE(IsTipsVisible());

    // With the second tab current, showing the tips brings page 2 and clears the stored
    // switch-off.
    window.Form().PageControl->setCurrentIndex(1);
    hints->trigger();
    EXPECT_TRUE(IsTipsVisible());
    EXPECT_TRUE(hints->isChecked());
    EXPECT_TRUE(ReadSetting(QStringLiteral("TipWindow")).isEmpty());
    EXPECT_EQ(HintForm(&window)->Page(), 2);

    // A language switch renders the shown tips anew.
    window.SetProgramLanguageAndRefresh("EN");
    EXPECT_TRUE(Has(Words(HintForm(&window)->View()), u"Tips"));
    // Closing the main window closes the tips with it.
    window.close();
    EXPECT_FALSE(IsTipsVisible());
}

} // namespace
