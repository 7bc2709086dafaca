/*
 * Drives the start checks of a search with inputs built on a temporary folder tree. It pins down
 * each refusal message with the control that gets focus, each question, and the settled run that
 * comes out. Input() gives every case a fresh input whose first folder exists, so each case
 * changes only what it tests. CheckSearchInput reports a message, a question or a run, and
 * rewrites the input's edits in place. ApplyNestedFolderAnswer applies a Yes to a nesting
 * question, after which the check must run again; SettleSearchInput loops that ask, apply and
 * check cycle through a caller's callback.
 */
#include "tests/support/TempTree.h"

#include "engine/SearchInputCheck.h"

#include <filesystem>

// Percent edits end up between 60 and 100: "45%", "5%" and "-5" come back as 60, while "150",
// "250", "abc" and "" come back as 100. Mixed text follows the table alone, since "1a0" gives 100
// while "x95y" gives 95.
TEST(SearchInputCheck, ParsePercentAndMaxFiles) {
    struct P {
        const char* text;
        int expected;
    } percents[] = {{"abc", 100},   {"45%", 60}, {"5%", 60}, {"150", 100}, {"250", 100},
                    {" 87 % ", 87}, {"", 100},   {"-5", 60}, {"1a0", 100}, {"x95y", 95}};
    for (const P& p : percents) EXPECT_EQ(ParsePercent(p.text), p.expected) << p.text;

    struct M {
        const char* text;
        int32_t value;
        const char* shown;
    } limits[] = {{"1a0", 10, "10"},        {"0", 0, ""},   {"", 0, ""},
                  {" 1000 ", 1000, "1000"}, {"abc", 0, ""}, {"99999999999", 0, ""}};
    // ParseMaxFiles also rewrites its argument. "1a0" reads as 10 and the edit then shows "10".
    // Zero, empty, unreadable and too large input all return 0 and leave the edit empty.
    for (const M& m : limits) {
        std::string t = m.text;
        EXPECT_EQ(ParseMaxFiles(t), m.value) << m.text;
        EXPECT_EQ(t, m.shown);
    }
}

class SearchInputCheckTest : public ::testing::Test {
protected:
    TTempTree tree;
    // Only the first folder is set, to an existing folder. Every other field keeps its default,
    // under which contents are compared and the percent edit reads as 100.
    TSearchInput Input() {
        TSearchInput in;
        in.folder1 = tree.Folder("one");
        return in;
    }
};

// Each case breaks one rule and expects a message together with the edit or browse button that
// gets focus; CheckFocus::None marks a message that names no control.
TEST_F(SearchInputCheckTest, MessagesAndFocus) {
    struct Case {
        const char* name;
        std::function<void(TSearchInput&)> setup;
        std::u16string text;
        CheckFocus focus;
    } cases[] = {
        {"no certain file", [](TSearchInput& in) { in.certainFileChecked = true; },
         u"Es wurde kein Dateiname eingegeben.", CheckFocus::CertainFileEd},
        {"invalid chars",
         [](TSearchInput& in) {
             in.certainFileChecked = true;
             // The explicit length 7 keeps the embedded NUL, the one character a Linux name cannot
             // hold; a plain literal would end the string at it.
             in.certainFileText = std::string("a\0b.txt", 7);
         },
         u"Der Dateiname enthält unerlaubte Zeichen.", CheckFocus::CertainFileEd},
        {"no method", [](TSearchInput& in) { in.compareContents = false; },
         u"Bitte wählen Sie \"Namen vergleichen\" und/oder \"Inhalte vergleichen\".", CheckFocus::None},
        {"missing certain file",
         [this](TSearchInput& in) {
             // An absolute path to a file that was never written, so the existence check fails
             // rather than the name check.
             in.certainFileChecked = true;
             in.certainFileText = tree.Path("nope.txt");
         },
         u"Die eingegebene Datei existiert nicht.", CheckFocus::CertainFileEd},
        {"bare certain name with contents",
         [](TSearchInput& in) {
             // With contents compared, the certain file must exist, so a bare name that is not
             // found gets the same refusal.
             in.certainFileChecked = true;
             in.certainFileText = "x.txt";
         },
         u"Die eingegebene Datei existiert nicht.", CheckFocus::CertainFileEd},
        {"no folder", [](TSearchInput& in) { in.folder1.clear(); }, u"Bitte wählen Sie einen Ordner aus.",
         CheckFocus::BrowseFolder1},
        {"pixels at 100", [](TSearchInput& in) { in.images = true; },
         u"Es gibt leider keinen 100%-Pixelvergleich.\rBitte wähle 95% oder weniger.", CheckFocus::None},
    };
    // ASSERT stops at the first case that is not refused, since its text and focus would then mean
    // nothing.
    for (const Case& c : cases) {
        TSearchInput in = Input();
        c.setup(in);
        TCheckOutcome o = CheckSearchInput(in);
        ASSERT_EQ(o.kind, TCheckOutcome::Kind::Message) << c.name;
        EXPECT_EQ(o.text, c.text) << c.name;
        EXPECT_EQ(o.focus, c.focus) << c.name;
    }

    // A missing folder's message carries the path after the '\r'. A missing second folder sends
    // focus to the second browse button instead.
    TSearchInput in = Input();
    in.folder1 = tree.Path("missing");
    TCheckOutcome o = CheckSearchInput(in);
    EXPECT_EQ(o.text, u"Der Ordner #1 existiert nicht.\r" + U16(tree.Path("missing")));
    EXPECT_EQ(o.focus, CheckFocus::BrowseFolder1);
    in = Input();
    in.folderTwoChecked = true;
    in.folder2 = tree.Path("gone");
    EXPECT_EQ(CheckSearchInput(in).focus, CheckFocus::BrowseFolder2);

    in = Input();
    // Pixel comparison is refused only at 100%; at 95% the same input runs.
    in.images = true;
    in.percentText = "95%";
    EXPECT_EQ(CheckSearchInput(in).kind, TCheckOutcome::Kind::Run);
}

// Bad edits are settled rather than refused: "45%" is raised to "60%", "abc" becomes "100%" and
// "1a0" becomes "10", each written back into the input. With contents off, contentMin is 100. The
// single folder gets a trailing '/' and also serves as relBase.
TEST_F(SearchInputCheckTest, SettlesOptionsAndRewritesTheEdits) {
    TSearchInput in = Input();
    in.percentText = "45%";
    in.namePercentText = "abc";
    in.maxFilesText = "1a0";
    in.compareContents = false;
    in.compareNames = true;
    TCheckOutcome o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(in.percentText, "60%");
    EXPECT_EQ(in.namePercentText, "100%");
    EXPECT_EQ(in.maxFilesText, "10");
    EXPECT_EQ(o.run.options.contentMin, 100); // contents off
    EXPECT_EQ(o.run.options.maxDuplicates, 10);
    EXPECT_EQ(o.run.base1, tree.Path("one/"));
    EXPECT_EQ(o.run.relBase, tree.Path("one/"));
}

// With names only, "letter.*" becomes the name "letter" with any extension allowed. Once a certain
// file is given, relBase stays empty.
TEST_F(SearchInputCheckTest, CertainFileRules) {
    const std::string file = tree.Write("one/letter.txt", "x");
    TSearchInput in = Input();
    in.certainFileChecked = true;
    in.certainFileText = "letter.*";
    in.compareContents = false;
    in.compareNames = true;
    TCheckOutcome o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(o.run.options.certainFile, "letter");
    EXPECT_TRUE(o.run.options.diffExtsAllowed);
    EXPECT_TRUE(o.run.relBase.empty());

    in = Input();
    in.certainFileChecked = true;
    // With contents, the certain file is kept as the full path, scope DifferentFolders is widened
    // to AllFiles, and other extensions are not allowed.
    in.certainFileText = file;
    in.scope = SearchScope::DifferentFolders;
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(o.run.options.certainFile, file);
    EXPECT_EQ(o.run.options.scope, SearchScope::AllFiles);
    EXPECT_FALSE(o.run.options.diffExtsAllowed);
}

TEST_F(SearchInputCheckTest, BaseFolders) {
    // The same folder twice, by another spelling, is dropped.
    TSearchInput in = Input();
    in.folderTwoChecked = true;
    in.folder2 = tree.Path("one/../one/.");
    TCheckOutcome o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_TRUE(o.run.base2.empty());
    // The dropped folder is also unticked in the input itself, so the start page matches the run.
    EXPECT_FALSE(in.folderTwoChecked);

    // Only a second folder: it becomes the first.
    in = Input();
    in.folder1.clear();
    in.folderTwoChecked = true;
    in.folder2 = tree.Folder("two");
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    // The second folder takes the first slot, with the trailing '/' added as for any base.
    EXPECT_EQ(o.run.base1, tree.Path("two/"));

    // Nested: asked with subfolders, Yes drops the inner second folder.
    in = Input();
    in.folderTwoChecked = true;
    in.folder2 = tree.Folder("one/inner");
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Question);
    EXPECT_EQ(o.question, CheckQuestion::Folder2InsideFolder1);
    EXPECT_EQ(o.text, u"Ordner #2 ist ein Unterordner des Ordners #1.\rEs werden jedoch sowieso ALLE Unterordner "
                      u"von Ordner #1 durchsucht.\rMöchten Sie fortsetzen?");
    // ApplyNestedFolderAnswer only changes the input; the outcome becomes a run only after
    // CheckSearchInput runs again on it.
    ApplyNestedFolderAnswer(in, o.question);
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_TRUE(o.run.base2.empty());

    // The outer folder given second: Yes makes it the only folder.
    in = Input();
    in.folder1 = tree.Path("one/inner");
    in.folderTwoChecked = true;
    in.folder2 = tree.Path("one");
    o = CheckSearchInput(in);
    ASSERT_EQ(o.question, CheckQuestion::Folder1InsideFolder2);
    ApplyNestedFolderAnswer(in, o.question);
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    // The outer folder, though given second, ends up as base1.
    EXPECT_EQ(o.run.base1, tree.Path("one/"));

    // Without subfolders nothing is asked and both are searched.
    in = Input();
    in.includeSubfolders = false;
    in.folderTwoChecked = true;
    in.folder2 = tree.Path("one/inner");
    o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(o.run.base2, tree.Path("one/inner/"));
    // With two folders searched, relBase stays empty.
    EXPECT_TRUE(o.run.relBase.empty());
}

// ProtectedPathWarning builds one '\r'-ended line per finding, numbered by the path that holds it.
// "/usr/share/" holds a system folder, "/" holds both a system folder and the programs folder, and
// "/home/" or a path under "/opt/" yields nothing.
TEST(SearchInputCheck, SystemFolderWarning) {
    EXPECT_EQ(ProtectedPathWarning("/home/someone/", ""), u"");
    EXPECT_EQ(ProtectedPathWarning("/usr/share/", ""), u"Pfad #1 enthält einen Systemordner.\r");
    EXPECT_EQ(ProtectedPathWarning("/home/", "/"),
              u"Pfad #2 enthält einen Systemordner.\rPfad #2 enthält den Ordner für installierte Programme.\r");
    EXPECT_EQ(ProtectedPathWarning("/opt/tool/", ""), u""); // inside the programs folder: not reported

    TSearchInput in;
    in.folder1 = "/etc";
    TCheckOutcome o = CheckSearchInput(in);
    ASSERT_EQ(o.kind, TCheckOutcome::Kind::Question);
    EXPECT_EQ(o.question, CheckQuestion::SystemFolders);
    // Passing true as the second argument lets the same input run without the system folder
    // question.
    EXPECT_EQ(CheckSearchInput(in, true).kind, TCheckOutcome::Kind::Run);
}

// The start as both front ends run it: every question goes to the caller, a Yes is
// applied and the checks run again, anything else ends the start where it was asked.
TEST_F(SearchInputCheckTest, SettleAsksUntilTheRunIsSettled) {
    using Kind = TCheckOutcome::Kind;
    // The nested /usr pair shows the order of questions. The first check asks about the inner
    // folder, and a Yes drops it. The second check asks about system folders, and after a second
    // Yes the third check runs, hence 3 checks and base1 "/usr/". A No to the second question
    // stops after 2 checks, with the second folder already unticked.
    struct Case {
        const char* name;
        std::string folder1, folder2;
        const char* answers; // one per question in the order asked, 'y' for Yes
        Kind kind;           // how the start ends
        CheckQuestion lastAsked;
        int checks;        // how often `checked` ran
        std::string base1; // of a settled run
        bool folderTwoAfter;
    } cases[] = {
        {"inner second folder, Yes", tree.Folder("one"), tree.Folder("one/inner"), "y", Kind::Run,
         CheckQuestion::Folder2InsideFolder1, 2, tree.Path("one/"), false},
        {"inner second folder, No", tree.Folder("one"), tree.Folder("one/inner"), "n", Kind::Question,
         CheckQuestion::Folder2InsideFolder1, 1, "", true},
        {"nested system folders, Yes twice", "/usr", "/usr/share", "yy", Kind::Run, CheckQuestion::SystemFolders, 3,
         "/usr/", false},
        {"nested system folders, then No", "/usr", "/usr/share", "yn", Kind::Question, CheckQuestion::SystemFolders, 2,
         "", false},
        {"missing folder: a message, nothing asked", tree.Path("missing"), "", "", Kind::Message, CheckQuestion::None,
         1, "", false},
    };
    for (const Case& c : cases) {
        TSearchInput in;
        in.folder1 = c.folder1;
        in.folder2 = c.folder2;
        // The second folder is ticked only when the case gives one, so the missing-folder case
        // searches one folder.
        in.folderTwoChecked = !c.folder2.empty();
        const std::string answers = c.answers;
        std::size_t asked = 0;
        int checks = 0;
        std::u16string lastQuestion;
        const TCheckOutcome o = SettleSearchInput(
            in,
            [&](const std::u16string& question) {
                lastQuestion = question;
                // Replies past the script count as No without advancing asked. An unexpected
                // question therefore shows up as a wrong kind or check count.
                return asked < answers.size() && answers[asked++] == 'y';
            },
            [&] { ++checks; });
        EXPECT_EQ(o.kind, c.kind) << c.name;
        // Every scripted reply must have been used; a question that was never asked would leave
        // asked short.
        EXPECT_EQ(asked, answers.size()) << c.name;
        EXPECT_EQ(checks, c.checks) << c.name;
        EXPECT_EQ(in.folderTwoChecked, c.folderTwoAfter) << c.name;
        if (c.kind == Kind::Run) {
            EXPECT_EQ(o.run.base1, c.base1) << c.name;
        }
        if (c.kind == Kind::Question) {
            EXPECT_EQ(o.question, c.lastAsked) << c.name;
            EXPECT_EQ(o.text, lastQuestion) << c.name; // the unanswered question comes back as asked
        }
        if (c.lastAsked == CheckQuestion::SystemFolders) {
            // Only the system folder question is checked for its wording, by a word it must
            // contain.
            EXPECT_NE(lastQuestion.find(u"Systemordner"), std::u16string::npos) << c.name;
        }
    }
}

// Base folders as the file system sees them.
TEST_F(SearchInputCheckTest, FolderNamesAreResolvedByTheFileSystem) {
    // The link points at one/inner, so link/.. is one as the file system resolves it, not the tree
    // root that collapsing the text would give.
    tree.Folder("one/inner");
    // A folder whose name really ends in a blank, so trimming must not touch it.
    tree.Folder("blank ");
    tree.Write("file.txt", "x");
    std::filesystem::create_symlink(tree.Path("one/inner"), tree.Path("link"));
    struct TCase {
        const char* name;
        std::string folder;
        std::string base; // "" for a message
        std::u16string message;
    } cases[] = {
        {"link/.. is the parent of the target", tree.Path("link/.."), tree.Path("one/"), u""},
        {"a trailing blank that is part of the name", tree.Path("blank "), tree.Path("blank /"), u""},
        {"blanks around a name that exists without them", "  " + tree.Path("one") + " ", tree.Path("one/"), u""},
        {"a file", tree.Path("file.txt"), "", u"Der Pfad #1 ist kein Ordner.\r" + U16(tree.Path("file.txt"))},
        {"a file with a delimiter", tree.Path("file.txt/"), "",
         u"Der Pfad #1 ist kein Ordner.\r" + U16(tree.Path("file.txt/"))},
    };
    for (const TCase& c : cases) {
        TSearchInput in = Input();
        in.folder1 = c.folder;
        const TCheckOutcome o = CheckSearchInput(in);
        // An empty base marks a case that must be refused as not a folder; the message quotes the
        // path as typed, trailing '/' included.
        if (c.base.empty()) {
            ASSERT_EQ(o.kind, TCheckOutcome::Kind::Message) << c.name;
            EXPECT_EQ(o.text, c.message) << c.name;
            EXPECT_EQ(o.focus, CheckFocus::BrowseFolder1) << c.name;
        } else {
            ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run) << c.name;
            EXPECT_EQ(o.run.base1, c.base) << c.name;
        }
    }

    // A file given as the second folder is refused the same way, with focus on the second browse
    // button.
    TSearchInput in = Input();
    in.folderTwoChecked = true;
    in.folder2 = tree.Path("file.txt");
    const TCheckOutcome o = CheckSearchInput(in);
    EXPECT_EQ(o.text, u"Der Pfad #2 ist kein Ordner.\r" + U16(tree.Path("file.txt")));
    EXPECT_EQ(o.focus, CheckFocus::BrowseFolder2);

    // A certain file through a link is the file the system opens.
    const std::string letter = tree.Write("one/letter.txt", "x");
    in = Input();
    in.certainFileChecked = true;
    // The certain file is resolved like the folders, so the expected name is the real path under
    // one, not the text through the link.
    in.certainFileText = tree.Path("link/../letter.txt");
    TCheckOutcome certain = CheckSearchInput(in);
    ASSERT_EQ(certain.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(certain.run.options.certainFile, letter);
    // Also when only names are compared and the file need not exist.
    in = Input();
    in.certainFileChecked = true;
    // With names only, the file may be absent, yet its folder part is still resolved through the
    // link.
    in.certainFileText = tree.Path("link/../gone.txt");
    in.compareContents = false;
    in.compareNames = true;
    certain = CheckSearchInput(in);
    ASSERT_EQ(certain.kind, TCheckOutcome::Kind::Run);
    EXPECT_EQ(certain.run.options.certainFile, tree.Path("one/gone.txt"));
}

// Every character but NUL may be part of a Linux name.
TEST_F(SearchInputCheckTest, CertainFileMayHoldWildcardCharacters) {
    // Unlike "letter.*" in CertainFileRules, this name comes back unchanged in both modes, so '?'
    // and '*' are not read as patterns.
    const std::string file = tree.Write("one/a?b*c\"d<e>f|g.txt", "x");
    for (bool contents : {true, false}) {
        TSearchInput in = Input();
        in.certainFileChecked = true;
        in.certainFileText = contents ? file : "a?b*c\"d<e>f|g.txt";
        in.compareContents = contents;
        in.compareNames = !contents;
        const TCheckOutcome o = CheckSearchInput(in);
        ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run) << contents;
        EXPECT_EQ(o.run.options.certainFile, in.certainFileText) << contents;
    }
}

// Scope 2 compares across base folders; once the second is gone it becomes scope 1.
TEST_F(SearchInputCheckTest, BaseScopeFollowsTheSecondFolder) {
    struct TCase {
        const char* name;
        std::string folder2;
        SearchScope scope;
    } cases[] = {
        {"two folders", tree.Folder("two"), SearchScope::DifferentBaseFolders},
        {"the same folder again", tree.Path("one/."), SearchScope::DifferentFolders},
        {"a nested folder, answered with Yes", tree.Folder("one/inner"), SearchScope::DifferentFolders},
    };
    for (const TCase& c : cases) {
        TSearchInput in = Input();
        in.folderTwoChecked = true;
        in.folder2 = c.folder2;
        in.scope = SearchScope::DifferentBaseFolders;
        // The asker always says Yes, so the nested case drops the inner folder and all three cases
        // end in a run.
        const TCheckOutcome o = SettleSearchInput(in, [](const std::u16string&) { return true; });
        ASSERT_EQ(o.kind, TCheckOutcome::Kind::Run) << c.name;
        EXPECT_EQ(o.run.options.scope, c.scope) << c.name;
        EXPECT_EQ(in.scope, c.scope) << c.name; // the start page shows what was run
    }
}
