/*
 * Tests the HTML view in four layers: the CSS value parsers and the named character reference
 * table, layout of words into lines, blocks, tables and pictures, replacement of element content
 * by phrases, and mouse handling on the widgets the view creates. The layout fixture sets a layout
 * size, loads a page and calls Layout without any host widget, so only the computed coordinates
 * are checked. The mouse fixture loads a page first and then hands the view a host widget, after
 * which each word has a control that QTest can click. The main function forces the offscreen
 * platform unless one is already set.
 */
#include "htmlview/HtmlView.h"
#include "htmlview/CssValues.h"
#include "htmlview/HtmlEditFrame.h"
#include "htmlview/NamedReferences.h"
#include "language/PhraseSystem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps a body in html and body elements; the default zero margin puts the first word at x 0,
// which most layout expectations rely on.
std::u16string Page(std::u16string_view body, std::u16string_view bodyStyle = u"margin:0px;") {
    return u"<html><body style=\"" + std::u16string(bodyStyle) + u"\">" + std::u16string(body) + u"</body></html>";
}

// Keeps the order of the given words, so comparisons against expected lists also check document
// order.
std::vector<std::u16string> Texts(const std::vector<TContent*>& words) {
    std::vector<std::u16string> out;
    for (const TContent* w : words) out.push_back(w->text);
    return out;
}

// Returns the first word whose text matches exactly, or nullptr; with repeated words only the
// first is reachable.
TContent* FindWord(THtmlView& view, std::u16string_view text) {
    for (TContent* w : view.Words())
        if (w->text == text) return w;
    return nullptr;
}

// ---------------------------------------------------------------------------

TEST(HtmlViewCss, Lengths) {
    struct Case {
        const char16_t* text;
        bool valid;
        double value;
        LengthUnit unit;
    };
    // Units are case-insensitive and may follow a blank, outer blanks are ignored, and a bare
    // number is pixels; 8000 is accepted and 8001 refused, and an exponent counts, so "1e3" is
    // 1000 px.
    const Case cases[] = {
        {u"100", true, 100, LengthUnit::Px},      {u" 12px ", true, 12, LengthUnit::Px},
        {u"50%", true, 50, LengthUnit::Percent},  {u"4pt", true, 4, LengthUnit::Pt},
        {u"1.5EM", true, 1.5, LengthUnit::Em},    {u"10 mm", true, 10, LengthUnit::Mm},
        {u"2cm", true, 2, LengthUnit::Cm},        {u"1in", true, 1, LengthUnit::In},
        {u"8000", true, 8000, LengthUnit::Px},    {u"8001", false, 0, LengthUnit::None},
        {u"-5px", false, 0, LengthUnit::None},    {u"5qq", false, 0, LengthUnit::None},
        {u"px", false, 0, LengthUnit::None},      {u"1.2.3px", false, 0, LengthUnit::None},
        {u"5px 3px", false, 0, LengthUnit::None}, // several values are not one length
        {u"", false, 0, LengthUnit::None},        {u"1e3", true, 1000, LengthUnit::Px},
    };
    for (const Case& c : cases) {
        const auto length = ParseLength(c.text);
        // ASSERT stops at the first case whose validity differs, since the value checks below
        // would read an empty optional.
        ASSERT_EQ(length.has_value(), c.valid) << QString::fromStdU16String(c.text).toStdString();
        if (!length) continue;
        EXPECT_EQ(length->value, c.value);
        EXPECT_EQ(length->unit, c.unit);
    }
}

// Worked values with a percent base of 400 and 96 dots per inch: 50% gives 200, 0.5% gives 2, and
// 1in, 2.54cm and 25.4mm each give 96; halves go to the even neighbour, 12.5px to 12 and 13.5px to
// 14.
TEST(HtmlViewCss, LengthsToPixelsAndFontSizes) {
    TLengthContext context;
    context.percentBase = 400;
    context.parentFontSize = 10;
    context.resolution = 96;
    struct Case {
        const char16_t* text;
        int pixels;
    };
    const Case cases[] = {{u"50%", 200}, {u"12.5px", 12}, {u"13.5px", 14}, {u"3pt", 6}, {u"1.5em", 30},
                          {u"1in", 96},  {u"2.54cm", 96}, {u"25.4mm", 96}, {u"0.5%", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(LengthToPixels(*ParseLength(c.text), context), c.pixels)
            << QString::fromStdU16String(c.text).toStdString();

    // Font sizes resolve against the parent size of 10: 1.5em and 150% both give 15, while 4pt and
    // 12px stay as written.
    EXPECT_EQ(FontSizeFromLength(*ParseLength(u"4pt"), context), 4);
    EXPECT_EQ(FontSizeFromLength(*ParseLength(u"1.5em"), context), 15);
    EXPECT_EQ(FontSizeFromLength(*ParseLength(u"12px"), context), 12);
    EXPECT_EQ(FontSizeFromLength(*ParseLength(u"150%"), context), 15);
    // Sizes of 101pt and 0.2pt lie outside the accepted range and yield no value.
    EXPECT_FALSE(FontSizeFromLength(*ParseLength(u"101pt"), context));
    EXPECT_FALSE(FontSizeFromLength(*ParseLength(u"0.2pt"), context));
}

// The colour comes back with its bytes reversed, so red ends in the low byte: "#FEF7E5" gives
// 0xE5F7FE; the '#' is optional, but blanks, names and any count other than six hex digits are
// refused.
TEST(HtmlViewCss, ColoursAndDeclarations) {
    EXPECT_EQ(ParseColor(u"#FEF7E5"), 0xE5F7FEu);
    EXPECT_EQ(ParseColor(u"0000ff"), 0xFF0000u);
    for (const char16_t* bad : {u" #000000", u"#00000", u"#0000000", u"red", u"#GG0000", u""})
        EXPECT_FALSE(ParseColor(bad)) << QString::fromStdU16String(bad).toStdString();

    // Property names are trimmed and lowercased, values keep their leading blank, empty parts and
    // parts without a colon are dropped, and a value is split only at its first colon, leaving
    // three pairs here.
    const auto declarations = SplitDeclarations(u" Font-Weight: bold;;color:#000000; broken ;margin:a:b");
    ASSERT_EQ(declarations.size(), 3u);
    EXPECT_EQ(declarations[0].first, u"font-weight");
    EXPECT_EQ(declarations[0].second, u" bold");
    EXPECT_EQ(declarations[2].second, u"a:b");
}

// Lookups are case-sensitive, so "NBSP" is unknown; decoding leaves a reference unchanged when it
// lacks the semicolon, has an empty or blank-led name, or names nothing in the table.
TEST(HtmlViewReferences, NamedReferenceTable) {
    EXPECT_EQ(NamedReferenceCount(), 251);
    EXPECT_EQ(NamedReferenceCode(u"nbsp"), 160u);
    EXPECT_EQ(NamedReferenceCode(u"apos"), 39u);
    EXPECT_EQ(NamedReferenceCode(u"euro"), 8364u);
    EXPECT_EQ(NamedReferenceCode(u"Aacute"), 0u);
    EXPECT_EQ(NamedReferenceCode(u"aacute"), 0u);
    EXPECT_EQ(NamedReferenceCode(u"NBSP"), 0u);
    EXPECT_EQ(DecodeNamedReferences(u"a&nbsp;b &sup2; &Auml;&auml;"), u"a\u00A0b \u00B2 \u00C4\u00E4");
    for (const char16_t* unchanged : {u"&nbsp", u"&;", u"&1x;", u"&unknown;", u"&aacute;", u"& nbsp;"})
        EXPECT_EQ(DecodeNamedReferences(unchanged), unchanged);
}

// ---------------------------------------------------------------------------

class HtmlViewLayout : public ::testing::Test {
protected:
    // The second argument is the phrase system; nullptr means no translation takes place.
    THtmlView view{nullptr, nullptr};
    // The layout size must be set before LoadHtml and Layout, since the width limits every line;
    // the height of 600 is fixed.
    void Load(std::u16string_view body, int width = 400) {
        view.SetLayoutSize(width, 600);
        view.LoadHtml(Page(body));
        view.Layout();
    }
};

// For each word that starts a new line, checks that it begins at x 0 directly below the previous
// line and that it would have overflowed 400 after the previous word and a space.
TEST_F(HtmlViewLayout, LongSentenceWrapsAtTheBlankNearestTheRightEdge) {
    Load(u"<div>The quick brown fox jumps over the lazy dog and keeps on running through the long grass "
         u"until the evening falls over the quiet valley behind the old mill.</div>");
    const std::vector<TContent*> words = view.Words();
    ASSERT_GT(words.size(), 20u);
    int lines = 1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TContent* w = words[i];
        EXPECT_LE(w->x + w->width, 400) << QString::fromStdU16String(w->text).toStdString();
        if (i == 0) continue;
        const TContent* prev = words[i - 1];
        if (w->y == prev->y) continue;
        ++lines;
        EXPECT_EQ(w->x, 0);
        EXPECT_EQ(w->y, prev->y + prev->height);
        // The word would not have fitted after the previous one.
        EXPECT_GT(prev->x + prev->width + prev->box->spaceWidth + w->width, 400);
    }
    EXPECT_GE(lines, 3);
}

// At a width of 260 the link text is kept as one word, so the whole of it moves down instead of
// splitting after "the".
TEST_F(HtmlViewLayout, LinkTextIsOneWordThatMovesToTheNextLineWhole) {
    Load(u"<div>Read this first and then <a href=\"https://example.org/\">the whole story of the valley</a> "
         u"today</div>",
         260);
    const std::vector<TContent*> words = view.Words();
    const auto texts = Texts(words);
    const auto link = std::find(texts.begin(), texts.end(), u"the whole story of the valley");
    ASSERT_NE(link, texts.end());
    const TContent* linkWord = words[std::size_t(link - texts.begin())];
    EXPECT_EQ(linkWord->box->link, u"https://example.org/");
    const TContent* before = words[std::size_t(link - texts.begin()) - 1];
    EXPECT_EQ(before->text, u"then");
    // Does not fit after "then": the whole link starts the next line.
    ASSERT_GT(before->x + before->width + before->box->spaceWidth + linkWord->width, 260);
    EXPECT_EQ(linkWord->x, 0);
    EXPECT_GT(linkWord->y, before->y);
}

// Worked: 50% of the 400-wide root is 200, and "#FF0000" is stored as 0x0000FF; "font-weight:
// bold" keeps its leading blank as a value, which is why it does not make the text bold.
TEST_F(HtmlViewLayout, WidthsAndFontDeclarations) {
    Load(u"<div style=\"width:50%;background-color:#FF0000;\">half</div>"
         u"<div style=\"font-weight: bold;\">plain</div>"
         u"<div style=\"font-weight:bold;\">strong</div>"
         u"<div style=\"width:120px;margin:10px;\">a b c d e f g h i j k l m n o p</div>"
         u"<div>short</div>");
    TDiv* root = view.RootBox();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.Count(), 5);
    EXPECT_EQ(root->width, 400);
    EXPECT_EQ(root->children[0]->width, 200);
    EXPECT_EQ(root->children[0]->background, 0x0000FF);
    EXPECT_FALSE(FindWord(view, u"plain")->box->font.bold);
    EXPECT_TRUE(FindWord(view, u"strong")->box->font.bold);
    // Margins lie inside the declared width; the words wrap within them.
    TDiv* narrow = root->children[3];
    EXPECT_EQ(narrow->width, 120);
    // With width 120 and margin 10 on each side, words may only occupy x from 10 to 110.
    for (const auto& w : narrow->contents) {
        EXPECT_GE(w->x, 10);
        EXPECT_LE(w->x + w->width, 110);
    }
    EXPECT_EQ(narrow->y, root->children[2]->y + root->children[2]->height);
    // An auto width is as wide as the content.
    TDiv* shortDiv = root->children[4];
    EXPECT_EQ(shortDiv->width, FindWord(view, u"short")->width);
}

// The no-break space in the 4pt span is a word of its own, so it follows "MP3s" with no gap and is
// narrower than a normal space of the bold text.
TEST_F(HtmlViewLayout, SmallNoBreakSpaceBetweenWords) {
    Load(u"<div><b>MP3s<span style=\"font-size:4pt;\">&nbsp;</span><span>:&nbsp;</span>"
         u"<span>less</span></b></div>");
    const TContent* mp3 = FindWord(view, u"MP3s");
    const TContent* space = FindWord(view, u"\u00A0");
    const TContent* colon = FindWord(view, u":\u00A0");
    ASSERT_TRUE(mp3 && space && colon);
    EXPECT_EQ(space->box->font.pointSize, 4);
    QFont small = space->box->font.ToQFont();
    const int nbspWidth = QFontMetrics(small).horizontalAdvance(QChar(0xA0));
    EXPECT_EQ(space->x, mp3->x + mp3->width);
    EXPECT_EQ(colon->x, space->x + nbspWidth);
    EXPECT_LT(nbspWidth, mp3->box->spaceWidth);
}

// Six children result: an anonymous block for "lead text", the inner div, one for "tail", the
// centre element, the paragraph and the last div.
TEST_F(HtmlViewLayout, BlockAndInlineChildrenAndAlignment) {
    Load(u"lead text<div>inner</div>tail"
         u"<center><div><b>Title</b></div></center>"
         u"<p>para</p><div>after</div>");
    TDiv* root = view.RootBox();
    // Inline runs beside blocks sit in anonymous blocks of their own.
    ASSERT_EQ(root->children.Count(), 6);
    EXPECT_EQ(root->children[0]->tag, u"div");
    EXPECT_EQ(root->children[0]->node->ChildCount(), 1);
    const TContent* lead = FindWord(view, u"lead");
    const TContent* inner = FindWord(view, u"inner");
    EXPECT_GT(root->children[1]->y, lead->y);
    EXPECT_EQ(inner->y, 0); // relative to its own block
    // A centred block puts its block children in the middle.
    TDiv* center = root->children[3];
    EXPECT_EQ(center->width, 400);
    TDiv* title = center->children[0];
    // A tolerance of one pixel covers the rounding of the halved free space.
    EXPECT_NEAR(title->x, (400 - title->width) / 2, 1);
    // A paragraph keeps 16 pixels below itself.
    TDiv* para = root->children[4];
    EXPECT_EQ(root->children[5]->y, para->y + para->height);
    EXPECT_EQ(para->height, FindWord(view, u"para")->height + 16);
}

// A blank before a word belongs to the word: mid-line it fills the gap after "bold", and at a line
// start the word shifts left by one space width so its text sits at x 0.
TEST_F(HtmlViewLayout, BlankBeforeAWordThatStartsALineIsNotShown) {
    // The last word is wider than the line: it always starts a new one.
    Load(u"<div><b>bold</b> after</div><div><b>wide bold words here</b> wrappedwrappedwrapped</div>", 100);
    const TContent* after = FindWord(view, u"after");
    const TContent* bold = FindWord(view, u"bold");
    ASSERT_TRUE(after && after->leadingBlank);
    EXPECT_EQ(after->x, bold->x + bold->width); // the blank's width lies inside the word
    const TContent* wrapped = FindWord(view, u"wrappedwrappedwrapped");
    ASSERT_TRUE(wrapped && wrapped->leadingBlank);
    ASSERT_GT(wrapped->y, FindWord(view, u"here")->y);
    EXPECT_EQ(wrapped->x + wrapped->box->spaceWidth, 0); // its text starts at the margin
}

// Chinese text breaks between characters at width 120, but the full stop U+3002 and comma U+FF0C
// never start a word and the opening quote U+201C never ends one, so they join their neighbours as
// "中。", "“保" and "留”".
TEST_F(HtmlViewLayout, ChineseWrapsBetweenCharactersButNotBeforeClosingSigns) {
    Load(u"<div>浪费的空间大多集中在少数大文件中。"
         u"请在文件过滤器中输入最小文件大小，"
         u"“保留”</div>",
         120);
    const auto words = view.Words();
    EXPECT_GT(words.size(), 20u);
    EXPECT_EQ(std::count(words.begin(), words.end(), nullptr), 0);
    for (const TContent* w : words) {
        EXPECT_LE(w->x + w->width, 120);
        EXPECT_NE(w->text.front(), u'\u3002');
        EXPECT_NE(w->text.front(), u'\uFF0C');
        EXPECT_NE(w->text.back(), u'\u201C');
    }
    EXPECT_NE(FindWord(view, u"\u4E2D\u3002"), nullptr);
    EXPECT_NE(FindWord(view, u"\u201C\u4FDD"), nullptr);
    EXPECT_NE(FindWord(view, u"\u7559\u201D"), nullptr);
}

// The break is recorded on the word before it as one line break; the following word starts the
// next line at x 0.
TEST_F(HtmlViewLayout, LineSeparatorFromBrEndsTheLine) {
    Load(u"<div>one<br>two three</div>");
    const TContent* one = FindWord(view, u"one");
    const TContent* two = FindWord(view, u"two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->lineBreaks, 1);
    EXPECT_EQ(two->x, 0);
    EXPECT_EQ(two->y, one->y + one->height);
}

// Both rows share column widths: the first column is as wide as "cccccccccccccccc", the second
// starts right after it, and the following div starts below the whole table.
TEST_F(HtmlViewLayout, TableColumnsShareTheirWidestCell) {
    Load(u"<table><tr><td>a</td><td>bbbbbbbbbbbb</td></tr><tr><td>cccccccccccccccc</td><td>d</td></tr></table>"
         u"<div>below</div>");
    const TContent* a = FindWord(view, u"a");
    const TContent* c = FindWord(view, u"cccccccccccccccc");
    const TContent* b = FindWord(view, u"bbbbbbbbbbbb");
    const TContent* d = FindWord(view, u"d");
    TDiv* cellA = a->box;
    TDiv* cellC = c->box;
    EXPECT_EQ(cellA->width, cellC->width);
    EXPECT_EQ(cellA->width, c->width);
    EXPECT_EQ(cellA->x, cellC->x);
    EXPECT_EQ(b->box->x, d->box->x);
    EXPECT_EQ(b->box->x, cellA->x + cellA->width);
    EXPECT_EQ(b->box->y, cellA->y); // side by side
    TDiv* table = view.RootBox()->children[0];
    EXPECT_GE(FindWord(view, u"below")->box->y, table->y + table->height);
}

// The test picture is 40 by 20 pixels; a width alone scales the height with it (80 gives 40),
// while both attributes are taken as given.
TEST_F(HtmlViewLayout, PicturesTakeTheirDeclaredOrNaturalSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(file));
    const std::u16string src = file.toStdU16String();
    struct Case {
        std::u16string attributes;
        int width, height;
    };
    const Case cases[] = {
        {u"src=\"" + src + u"\"", 40, 20},
        {u"src=\"" + src + u"\" width=\"80\"", 80, 40},
        {u"src=\"" + src + u"\" width=10 height=30", 10, 30},
        {u"embeddedfile=\"internal-bullet\" width=6 height=6", 6, 6},
    };
    for (const Case& c : cases) {
        Load(u"<div><img " + c.attributes + u"></div>");
        const auto words = view.Words();
        ASSERT_EQ(words.size(), 1u) << QString::fromStdU16String(c.attributes).toStdString();
        auto* picture = dynamic_cast<TImageContent*>(words[0]);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
    }
    // A picture that cannot be loaded becomes a single text word "Image".
    Load(u"<div><img src=\"/nonexistent/pic.png\"></div>");
    EXPECT_EQ(Texts(view.Words()), std::vector<std::u16string>{u"Image"});
}

// At width 200 a justified line stretches until its last word ends exactly at 200; a cell 100 high
// puts "centre" at (100 - height) / 2, and valign bottom with height 60 puts "low" at 60 - height.
TEST_F(HtmlViewLayout, JustifiedLinesReachTheRightEdgeAndFixedHeightsCentre) {
    Load(u"<div align=\"justify\">one two three four five six seven eight nine ten eleven twelve thirteen</div>"
         u"<table><tr><td style=\"height:100px;\">centre</td><td valign=\"bottom\" height=\"60\">low</td></tr>"
         u"</table>",
         200);
    const auto words = view.Words();
    ASSERT_GT(words.size(), 5u);
    const TContent* endOfFirstLine = nullptr;
    for (std::size_t i = 1; i < words.size() && !endOfFirstLine; ++i)
        if (words[i]->y > words[0]->y) endOfFirstLine = words[i - 1];
    ASSERT_NE(endOfFirstLine, nullptr);
    EXPECT_EQ(endOfFirstLine->x + endOfFirstLine->width, 200);
    EXPECT_EQ(words[0]->x, 0);
    // A cell of declared height centres its content unless told otherwise.
    const TContent* centre = FindWord(view, u"centre");
    EXPECT_EQ(centre->box->height, 100);
    EXPECT_EQ(centre->y, (100 - centre->height) / 2);
    const TContent* low = FindWord(view, u"low");
    EXPECT_EQ(low->y, 60 - low->height);
}

// Without a body inside an html element, including plain text and an empty page, there is no root
// box and the host gets no child widgets.
TEST_F(HtmlViewLayout, PageWithoutBodyShowsNothing) {
    for (const char16_t* page : {u"<html><div>x</div></html>", u"<body>x</body>", u"plain text", u""}) {
        THtmlView v(nullptr, nullptr);
        QWidget host;
        host.resize(300, 200);
        v.LoadHtml(page);
        v.SetHostForm(&host);
        EXPECT_EQ(v.RootBox(), nullptr);
        EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty());
    }
}

// ---------------------------------------------------------------------------

class HtmlViewTranslation : public ::testing::Test {
protected:
    // Three phrases are loaded: ids 7 and 8, and one without an id that is matched by its German
    // text "Tipps"; English is current.
    TPhraseSystem phrases;
    void SetUp() override {
        TWideStringList lines;
        lines.SetTextFromUnicode(u"// ID=7;\nDE=Zuerst\nEN=First\n\n"
                                 u"// ID=8;\nDE=<div>Ein <b>fetter</b> Text</div>\nEN=<div>A <b>bold</b> text</div>\n\n"
                                 u"DE=Tipps\nEN=Tips\n");
        phrases.ParsePhraseLines(lines, false);
        phrases.SetCurrentCode("EN");
    }
};

// Expected results: "id=" and "ID=" both take the phrase with that id, translate="text" looks up
// the element's own text, {{phr=...}} and {{PHR=text}} work inside plain text, and id 0 or an
// unknown mode leaves the content as it is.
TEST_F(HtmlViewTranslation, ContentReplacedByPhrasesAndParsedAsMarkup) {
    THtmlView view(nullptr, &phrases);
    view.SetLayoutSize(400, 300);
    view.LoadHtml(Page(u"<div translate=\"id=7\"></div>"
                       u"<div translate=\"ID=8\" style=\"margin:3px;\">old</div>"
                       u"<b translate=\"text\">Tipps</b>"
                       u"<div>{{phr=7}}</div><div>{{PHR=text}}Tipps</div>"
                       u"<div translate=\"id=0\">kept</div><div translate=\"maybe\">Tipps</div>"));
    EXPECT_EQ(Texts(view.Words()), (std::vector<std::u16string>{u"First", u"A", u"bold", u"text", u"Tips", u"First",
                                                                u"Tips", u"kept", u"Tipps"}));
    // The element keeps its own attributes.
    EXPECT_EQ(FindWord(view, u"bold")->box->parent->parent->node->GetAttribute(u"style"), u"margin:3px;");
    EXPECT_TRUE(FindWord(view, u"bold")->box->font.bold);
}

// Phrase 9 contains an element that asks for phrase 9 again; loading must still finish and give a
// root box.
TEST_F(HtmlViewTranslation, PhraseThatNamesItselfEnds) {
    TWideStringList lines;
    lines.SetTextFromUnicode(u"// ID=9;\nDE=<div translate=\"id=9\">x</div>\n");
    phrases.ParsePhraseLines(lines, false);
    THtmlView view(nullptr, &phrases);
    view.LoadHtml(Page(u"<div translate=\"id=9\"></div>"));
    EXPECT_NE(view.RootBox(), nullptr);
}

// ---------------------------------------------------------------------------

class TRecordingView : public THtmlView {
public:
    using THtmlView::THtmlView;
    // Both overrides count their calls and copy this value into flags, so a test can suppress
    // selection, link opening or the editor.
    int hookFlags = 0;
    int clicks = 0;
    int doubleClicks = 0;

protected:
    void WordClicked(QWidget*, TDiv*, int& flags) override {
        ++clicks;
        flags = hookFlags;
    }
    void WordDoubleClicked(QWidget*, TDiv*, int& flags) override {
        ++doubleClicks;
        flags = hookFlags;
    }
};

// The host is 400 by 300; SetHostForm comes after LoadHtml so the controls are built for the
// loaded page, and the link opener records links instead of opening them.
class HtmlViewMouse : public ::testing::Test {
protected:
    QWidget host;
    TRecordingView view{nullptr, nullptr};
    std::vector<std::u16string> opened;
    void SetUp() override {
        host.resize(400, 300);
        view.SetLinkOpener([this](const std::u16string& link) { opened.push_back(link); });
        view.LoadHtml(Page(u"<div>one two <b>three</b></div><div>four <a href=\"https://example.org/x\">five</a> "
                           u"six</div>"));
        view.SetHostForm(&host);
    }
    std::vector<std::u16string> Selected() {
        std::vector<std::u16string> out;
        for (TContent* w : view.Words())
            if (w->selected) out.push_back(w->text);
        return out;
    }
    void Click(std::u16string_view word, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        TContent* w = FindWord(view, word);
        ASSERT_TRUE(w && w->control);
        // The point (2, 2) lies inside the word's own control.
        QTest::mouseClick(w->control, Qt::LeftButton, modifiers, QPoint(2, 2));
    }
};

// Plain click selects one word, Shift extends from the last clicked word, and Ctrl toggles; with
// Shift and Ctrl together only the clicked word is added, as the step on "six" shows.
TEST_F(HtmlViewMouse, ClickShiftClickAndCtrlClickSelectWords) {
    using V = std::vector<std::u16string>;
    struct Step {
        const char16_t* word;
        Qt::KeyboardModifiers modifiers;
        V selected;
    };
    const Step steps[] = {
        {u"two", Qt::NoModifier, V{u"two"}},
        // Across elements, in document order, either direction.
        {u"four", Qt::ShiftModifier, V{u"two", u"three", u"four"}},
        // The word clicked last is the anchor of the next Shift+click.
        {u"one", Qt::ShiftModifier, V{u"one", u"two", u"three", u"four"}},
        {u"three", Qt::ControlModifier, V{u"one", u"two", u"four"}},
        {u"two", Qt::ControlModifier, V{u"one", u"four"}},
        {u"six", Qt::ShiftModifier | Qt::ControlModifier, V{u"one", u"four", u"six"}},
        {u"six", Qt::NoModifier, V{u"six"}},
    };
    for (const Step& s : steps) {
        Click(s.word, s.modifiers);
        EXPECT_EQ(Selected(), s.selected) << QString::fromStdU16String(s.word).toStdString();
    }
    TContent* six = FindWord(view, u"six");
    // Selected words fill their background with the colour (177, 199, 235); unselected ones do not
    // fill at all.
    EXPECT_TRUE(six->control->autoFillBackground());
    EXPECT_EQ(six->control->palette().color(QPalette::Window), QColor(177, 199, 235));
    EXPECT_FALSE(FindWord(view, u"one")->control->autoFillBackground());
    EXPECT_TRUE(opened.empty());

    // A click beside the words unselects them all.
    QTest::mouseClick(view.RootBox()->control, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
    EXPECT_TRUE(Selected().empty());
}

// With no earlier click there is no anchor, so only the clicked word is selected.
TEST_F(HtmlViewMouse, ShiftClickWithoutEarlierClickActsAsPlainClick) {
    Click(u"three", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), std::vector<std::u16string>{u"three"});
}

// A link word shows a pointing hand and its target as tooltip; a plain click both opens it and
// selects it.
TEST_F(HtmlViewMouse, LinkOpensUnlessTheHookSaysNo) {
    TContent* five = FindWord(view, u"five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->control->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(five->control->toolTip(), QStringLiteral("https://example.org/x"));
    Click(u"five");
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://example.org/x"});
    EXPECT_EQ(Selected(), std::vector<std::u16string>{u"five"});

    // With both flags the click on "one" changes nothing, but the hook is still called, which
    // makes the count 2.
    view.hookFlags = SuppressSelection | SuppressLink;
    Click(u"one");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(Selected(), std::vector<std::u16string>{u"five"});
    EXPECT_EQ(view.clicks, 2);
}

// Double-clicking opens an editor on the host holding the element text; Save stays disabled until
// the text changes, and saving "three 3" splits it into two words and marks the document modified.
TEST_F(HtmlViewMouse, InlineEditorReplacesTheElementText) {
    TContent* three = FindWord(view, u"three");
    QTest::mouseDClick(three->control, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(view.doubleClicks, 1);
    THTMLViewEditFrame* editor = view.EditorOf(three->box);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), &host);
    EXPECT_EQ(editor->Edit1->text(), QStringLiteral("three"));
    EXPECT_EQ(editor->Edit1->width(), 525);
    EXPECT_FALSE(editor->SaveBtn->isEnabled());
    QTest::keyClicks(editor->Edit1, QStringLiteral(" 3"));
    EXPECT_TRUE(editor->SaveBtn->isEnabled());
    QTest::mouseClick(editor->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(view.Edited());
    EXPECT_TRUE(view.Document().Modified());
    EXPECT_EQ(Texts(view.Words())[2], u"three");
    EXPECT_EQ(Texts(view.Words())[3], u"3");
    EXPECT_NE(FindWord(view, u"3")->control, nullptr);

    // Escape leaves the text alone; the hook can keep the editor away.
    TContent* one = FindWord(view, u"one");
    QTest::mouseDClick(one->control, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    editor = view.EditorOf(one->box);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->Edit1, QStringLiteral("x"));
    QTest::keyClick(editor->Edit1, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_NE(FindWord(view, u"one"), nullptr);
    view.hookFlags = SuppressEditor;
    QTest::mouseDClick(FindWord(view, u"two")->control, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(view.EditorOf(FindWord(view, u"two")->box), editor); // the same box: no new editor
    EXPECT_FALSE(editor->isVisible());
}

// The root control takes the host's width and fills its height; after narrowing the host to 60 and
// calling Relayout, "three" wraps below "one".
TEST_F(HtmlViewMouse, RenderedControlsFollowTheHostWidth) {
    TDiv* root = view.RootBox();
    ASSERT_TRUE(root->control);
    EXPECT_EQ(root->control->parentWidget(), &host);
    EXPECT_EQ(root->control->width(), 400);
    EXPECT_EQ(root->control->height(), 300); // filled to the host's height
    TContent* three = FindWord(view, u"three");
    EXPECT_EQ(static_cast<QLabel*>(three->control.data())->text(), QStringLiteral("three"));
    EXPECT_TRUE(static_cast<QLabel*>(three->control.data())->font().bold());
    host.resize(60, 300);
    view.Relayout();
    EXPECT_EQ(root->control->width(), 60);
    EXPECT_GT(three->control->y(), FindWord(view, u"one")->control->y());
}

} // namespace

// The offscreen platform lets the widget tests run without a display; an explicit QT_QPA_PLATFORM
// still wins.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
