// The help pages: where the program finds them, which language it falls back
// to, and that every page parses and every local link leads somewhere.
#include "help/HelpPages.h"
#include "HelpTestApp.h"
#include "language/ui/DesktopOpen.h"
#include "language/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <map>

namespace {

// canonicalFilePath is empty for a path that does not exist, so comparing canonical paths also
// checks existence.
QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Creates the parent folders and an empty file; a failed ASSERT leaves only this helper, not the
// test.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct TPage {
    QString path;
    QString error;     // empty when the page parsed
    QString lang;      // the html element's lang attribute
    QSet<QString> ids; // anchor targets
    QStringList links; // href and src values
    bool utf8 = false; // declares its encoding
};

// The pages are written as XHTML-compatible HTML, so an XML parser catches
// unclosed or misnested elements and stray entities.
TPage ReadPage(const QString& path) {
    // A file that cannot be opened yields the error "cannot open" and no ids or links.
    TPage page{path, {}, {}, {}, {}, false};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        page.error = QStringLiteral("cannot open");
        return page;
    }
    QXmlStreamReader xml(&file);
    // Only start elements are read; the reader stops at the first XML error, whose line is then
    // stored in error.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attrs = xml.attributes();
        if (xml.name() == u"html") page.lang = attrs.value(QStringLiteral("lang")).toString();
        if (xml.name() == u"meta" && attrs.value(QStringLiteral("charset")).compare(u"utf-8", Qt::CaseInsensitive) == 0)
            page.utf8 = true;
        // Ids are collected from every element, so any element can be a link target.
        if (attrs.hasAttribute(QStringLiteral("id"))) page.ids.insert(attrs.value(QStringLiteral("id")).toString());
        for (const QString& name : {QStringLiteral("href"), QStringLiteral("src")})
            if (attrs.hasAttribute(name)) page.links << attrs.value(name).toString();
    }
    if (xml.hasError()) page.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return page;
}

// Collects .html files in all subfolders, sorted so the order does not depend on the file system.
QStringList PagesIn(const QString& folder) {
    QStringList pages;
    QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) pages << it.next();
    pages.sort();
    return pages;
}

} // namespace

TEST(HelpPages, FoundInTheBuildTreeWithLanguageFallback) {
    EnsureApplication();
    struct Case {
        const char* page;
        const char* language;
        const char* expected; // below the build tree's help folder
    };
    // Page names are the same in every language folder; an empty language falls back to English
    // like an unknown one.
    const Case cases[] = {
        {"folders.html", "DE", "de/folders.html"},
        {"vergleichsmethode.html", "DE", "de/vergleichsmethode.html"},
        {"index.html", "DE", "de/index.html"},
        {"folders.html", "EN", "en/folders.html"},
        {"vergleichsmethode.html", "EN", "en/vergleichsmethode.html"},
        {"deleting.html", "EN", "en/deleting.html"},
        {"index.html", "US", "en/index.html"}, // the variant reads its parent's pages
        {"index.html", "XX", "en/index.html"}, // unknown language: English
        {"folders.html", "", "en/folders.html"},
    };
    const QString build = Canonical(QStringLiteral(QUILLON_HELP_BUILD));
    // An empty canonical path means the build folder does not exist.
    ASSERT_FALSE(build.isEmpty()) << "the build has not copied the help pages to " << QUILLON_HELP_BUILD;
    for (const Case& c : cases) {
        QString found = HelpPagePath(QString::fromUtf8(c.page), c.language);
        // Comparing canonical paths lets the lookup return any spelling of the path, but a missing
        // file gives an empty string and fails.
        EXPECT_EQ(Canonical(found), build + u'/' + QString::fromUtf8(c.expected))
            << c.page << " in " << c.language << " gave \"" << found.toStdString() << "\"";
    }
}

// Each message box is answered with OK and its text recorded; the opener records each URL and
// succeeds in the first pass only, so asked[1] belongs to the failed attempt.
TEST(HelpPages, SaysSoWhenNothingOpensThePage) {
    EnsureApplication();
    std::vector<QUrl> asked;
    QStringList boxes;
    SetMessageBoxScript([&](const QString& text, MsgKind, unsigned) {
        boxes << text;
        return int(mrOk);
    });
    for (bool opens : {true, false}) {
        SetDesktopOpenerForTests([&](const QUrl& url) {
            asked.push_back(url);
            return opens;
        });
        EXPECT_EQ(OpenHelpPage(QStringLiteral("index.html")), opens);
    }
    // Both hooks are removed before the assertions, so a failing ASSERT cannot leave them
    // installed.
    SetDesktopOpenerForTests({});
    SetMessageBoxScript({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].isLocalFile());
    ASSERT_EQ(boxes.size(), 1); // only the failed one
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Kein Programm kann dies öffnen:"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(asked[1].toLocalFile()));
}

// Empty names, unknown pages, names with folders or "..", and absolute paths all give an empty
// path.
TEST(HelpPages, RefusesNamesThatAreNotPlainPages) {
    EnsureApplication();
    for (const char* page : {"", "nope.html", "../de/index.html", "de/index.html", "..", "/etc/passwd"})
        EXPECT_TRUE(HelpPagePath(QString::fromUtf8(page), "DE").isEmpty()) << page;
}

TEST(HelpPages, FallbackOrderAndFirstFolderWins) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.filePath(QStringLiteral("a")), b = tmp.filePath(QStringLiteral("b"));
    // Folder a holds de, en and fr copies of both.html plus only-de.html in German; folder b holds
    // en/both.html and hu/later.html.
    Touch(a + QStringLiteral("/de/only-de.html"));
    Touch(a + QStringLiteral("/en/both.html"));
    Touch(a + QStringLiteral("/de/both.html"));
    Touch(a + QStringLiteral("/fr/both.html"));
    Touch(b + QStringLiteral("/hu/later.html"));
    Touch(b + QStringLiteral("/en/both.html"));
    struct Case {
        const char* page;
        const char* language;
        QString expected;
    };
    // The cases show the order: the requested language, then English before German (HU gets a/en
    // although a/de exists), and German is still reached (ES finds only-de.html); English never
    // falls back to Hungarian.
    const Case cases[] = {
        {"both.html", "FR", a + QStringLiteral("/fr/both.html")},
        {"both.html", "HU", a + QStringLiteral("/en/both.html")}, // first folder before the second's language
        {"both.html", "DE", a + QStringLiteral("/de/both.html")},
        {"only-de.html", "ES", a + QStringLiteral("/de/only-de.html")},
        {"later.html", "HU", b + QStringLiteral("/hu/later.html")},
        {"later.html", "EN", QString()},
    };
    for (const Case& c : cases) {
        QString found = HelpPagePathIn({a, b}, QString::fromUtf8(c.page), c.language);
        EXPECT_EQ(Canonical(found), Canonical(c.expected)) << c.page << " in " << c.language;
        // A nonexistent found path also canonicalises to empty, so emptiness is compared
        // separately.
        EXPECT_EQ(found.isEmpty(), c.expected.isEmpty()) << c.page << " in " << c.language;
    }
}

// Reads the pages from the source tree, not from the build's copy.
TEST(HelpPages, EveryPageParsesAndEveryLocalLinkLeadsSomewhere) {
    const QString root = QStringLiteral(QUILLON_HELP_SOURCE);
    const QStringList files = PagesIn(root);
    ASSERT_FALSE(files.isEmpty()) << "no help pages in " << QUILLON_HELP_SOURCE;

    std::map<QString, TPage> pages;
    // Keyed by canonical path, so resolved link targets can be looked up directly.
    for (const QString& file : files) pages[Canonical(file)] = ReadPage(file);

    // Every language offers the same pages as German and English.
    const QStringList reference = QDir(root + QStringLiteral("/de")).entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString& language : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_EQ(QDir(root + u'/' + language).entryList({QStringLiteral("*.html")}, QDir::Files), reference)
            << "pages of " << language.toStdString();
    ASSERT_TRUE(QDir(root + QStringLiteral("/en")).exists());

    for (const auto& [path, page] : pages) {
        const std::string where = QDir(root).relativeFilePath(path).toStdString();
        EXPECT_TRUE(page.error.isEmpty()) << where << ": " << page.error.toStdString();
        EXPECT_TRUE(page.utf8) << where << " does not declare UTF-8";
        // A page in de/ must declare lang "de", and so on for each folder.
        EXPECT_EQ(page.lang, QFileInfo(path).dir().dirName()) << where << ": lang attribute";
        for (const QString& link : page.links) {
            const std::string what = where + " -> " + link.toStdString();
            if (link.startsWith(u"mailto:")) continue;
            QUrl url(link);
            // The pages are read offline: nothing may come from or point to the network.
            EXPECT_TRUE(url.isRelative() && url.host().isEmpty()) << what;
            if (!url.isRelative()) continue;
            // A link with only a fragment, such as "#top", targets its own page; other paths
            // resolve against the page's folder and are empty when no file exists.
            QString target = url.path().isEmpty() ? path : Canonical(QFileInfo(path).dir().filePath(url.path()));
            EXPECT_FALSE(target.isEmpty()) << what << ": no such file";
            if (target.isEmpty() || !url.hasFragment()) continue;
            auto it = pages.find(target);
            // A fragment pointing into a file that is not an .html page stops the test.
            ASSERT_NE(it, pages.end()) << what << ": an anchor in a file that is not a page";
            EXPECT_TRUE(it->second.ids.contains(url.fragment())) << what << ": no such anchor";
        }
    }
}
