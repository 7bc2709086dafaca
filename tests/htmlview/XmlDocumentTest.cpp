#include "htmlview/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tree as one line: tag(text)[children], self-closing nodes marked "/".
std::u16string Dump(const TXmlNode* node) {
    std::u16string out = node->TagName();
    if (node->SelfClosing()) out += u"/";
    if (!node->Text().empty()) out += u"(" + node->Text() + u")";
    if (node->ChildCount() > 0) {
        out += u"[";
        for (int i = 0; i < node->ChildCount(); ++i) {
            if (i > 0) out += u" ";
            out += Dump(node->Child(i));
        }
        out += u"]";
    }
    return out;
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out += char(c);
        else out += "\\u" + std::to_string(unsigned(c));
    }
    return out;
}

std::string Parse(std::u16string_view text, bool html, bool* error = nullptr) {
    TXmlDocument doc;
    doc.SetHtmlMode(html);
    doc.LoadFromText(text);
    if (error) *error = doc.ErrorSeen();
    std::u16string out;
    for (int i = 0; i < doc.Root()->ChildCount(); ++i) {
        if (i > 0) out += u" ";
        out += Dump(doc.Root()->Child(i));
    }
    return Utf8(out);
}

struct ParseCase {
    const char16_t* text;
    bool html;
    const char* tree;
    bool error;
};

TEST(XmlDocumentParse, TreesOfTypicalAndBrokenMarkup) {
    const ParseCase cases[] = {
        // A br inside running text becomes a line separator and a blank.
        {u"<p>a<br>b</p>", true, "p(a\\u8232 b)", false},
        // Text between elements becomes spans around them.
        {u"<div>x<b>y</b>z</div>", true, "div[span(x) b(y) span(z)]", false},
        // A void element consumes nothing after its tag.
        {u"<div><img src=a.png>after</div>", true, "div[img/ span(after)]", false},
        {u"<div><br><b>y</b></div>", true, "div[br/ b(y)]", false},
        // Outside HTML mode an empty child is dropped and br is no void element.
        {u"<a><b></b><c>t</c></a>", false, "a[c(t)]", false},
        {u"<a><b/><c x=\"1\"/></a>", false, "a[c/]", false},
        // A mismatched end tag: a message, then the end tag as a stray node holding its own message.
        {u"<div></span></div>", true,
         "div[div(Unexpected end tag /span, need /div) /span/[div(Unexpected tag: /span)]]", true},
        {u"</x>", true, "div(Unexpected end tag /x, need /_Root) /x/[div(Unexpected tag: /x)]", true},
        // Outside HTML mode the error is only flagged.
        {u"<a></b>t</a>", false, "a(t)", true},
        // References decode to text and never become tags.
        {u"<p>&lt;b&gt;x&lt;/b&gt;</p>", true, "p(<b>x</b>)", false},
        {u"<p>&amp;lt; &#65;&#x42; &nbsp;</p>", true, "p(&lt; AB &nbsp;)", false},
        // CDATA stays verbatim, comments, declarations and instructions vanish.
        {u"<p><![CDATA[<b>&amp;]]></p>", true, "p(<b>&amp;)", false},
        {u"<?xml version=\"1.0\"?><!DOCTYPE html><p>a<!-- <b>c</b> -->b</p>", true, "p(ab)", false},
        // A short end tag closes whatever is open; the text end closes the rest.
        {u"<p>a</>b", true, "p(a) span(b)", false},
        {u"<p>open", true, "p(open)", false},
        // Control characters at the ends of a text go, blanks stay.
        {u"<p>\r\n a \t</p>", true, "p( a )", false},
    };
    for (const ParseCase& c : cases) {
        bool error = false;
        EXPECT_EQ(Parse(c.text, c.html, &error), c.tree) << Utf8(c.text);
        EXPECT_EQ(error, c.error) << Utf8(c.text);
    }
}

TEST(XmlDocumentParse, UnterminatedCommentOrCdataSwallowsTheRest) {
    EXPECT_EQ(Parse(u"<p>a<!-- b</p><p>c</p>", true), "p(a)");
    EXPECT_EQ(Parse(u"<p>a<![CDATA[ b</p>", true), "p(a b</p>)");
}

TEST(XmlDocumentParse, DeepNestingIsCutOffInsteadOfExhaustingTheStack) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += u"<a>";
    TXmlDocument doc;
    doc.SetHtmlMode(true);
    doc.LoadFromText(text);
    const TXmlNode* node = doc.Root();
    int depth = 0;
    while (node->ChildCount() > 0) {
        node = node->Child(0);
        ++depth;
    }
    EXPECT_LE(depth, kMaxXmlDepth + 1);
}

struct AttributeCase {
    const char16_t* tag;
    const char16_t* name;
    const char16_t* value;
};

TEST(XmlDocumentAttributes, QuotedUnquotedAndBroken) {
    const AttributeCase cases[] = {
        {u"td width=100", u"width", u"100"},
        {u"td width=100 height='5'", u"height", u"5"},
        {u"a href=\"x.html\" title='it\"s'", u"title", u"it\"s"},
        {u"a HREF=\"x.html\"", u"href", u"x.html"},
        {u"p title=\"&lt;&#65;&amp;\"", u"title", u"<A&"},
        // A missing closing quote keeps no attribute at all.
        {u"div style=\"margin:2px;", u"style", u""},
        // An empty value runs into the next attribute's name.
        {u"p a=\"\" b=\"x\"", u"b", u""},
        {u"p a=\"\" b=\"x\"", u"a b", u"x"},
        {u"p", u"x", u""},
    };
    for (const AttributeCase& c : cases) {
        TXmlDocument doc;
        TXmlNode* node = doc.Root()->AddChild(c.tag);
        EXPECT_EQ(Utf8(node->GetAttribute(c.name)), Utf8(c.value)) << Utf8(c.tag);
    }
}

TEST(XmlDocumentAttributes, SetAttributeReplacesOrAddsAndMarksModified) {
    TXmlDocument doc;
    doc.LoadFromText(u"<p a=\"1\">t</p>");
    EXPECT_FALSE(doc.Modified());
    TXmlNode* p = doc.FindTopElement(u"p");
    ASSERT_NE(p, nullptr);
    p->SetAttribute(u"a", u"2");
    p->SetAttribute(u"b", u"3");
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(p->GetAttribute(u"a"), u"2");
    EXPECT_EQ(p->GetAttribute(u"b"), u"3");
    EXPECT_EQ(p->Attributes().size(), 2u);
}

TEST(XmlDocumentReferences, EightBasicReferencesInTableOrder) {
    EXPECT_EQ(DecodeBasicReferences(u"&apos;&gt;&lt;&amp;&quot;"), u"'><&\"");
    EXPECT_EQ(DecodeBasicReferences(u"a&#10;b&#13;c"), u"a\nb\rc");
    EXPECT_EQ(DecodeBasicReferences(u"&#0;"), std::u16string(1, u'\0'));
    // Anything else stays, including other names and a lone ampersand.
    EXPECT_EQ(DecodeBasicReferences(u"&nbsp; & &amp"), u"&nbsp; & &amp");
    // One pass: a decoded ampersand does not start another reference.
    EXPECT_EQ(DecodeBasicReferences(u"&amp;lt;"), u"&lt;");
}

TEST(XmlDocumentTree, TagTableFindAndMove) {
    TXmlDocument doc;
    EXPECT_EQ(doc.TagIndex(u"_Root"), 0);
    doc.LoadFromText(u"<html><head/><body>t</body></html>");
    TXmlNode* html = doc.FindTopElement();
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html, doc.FindTopElement(u"html"));
    EXPECT_EQ(html->FindChild(u"BODY"), nullptr); // names compare exactly
    EXPECT_EQ(doc.FindTagIndex(u"BODY"), -1);     // and a look-up adds nothing
    TXmlNode* body = html->FindChild(u"body");
    ASSERT_NE(body, nullptr);
    body->MoveUp();
    EXPECT_EQ(html->Child(0), body);
    html->Child(0)->MoveUp(); // the first stays first
    EXPECT_EQ(html->Child(0), body);

    TXmlNode* added = body->AddChild(u"div /");
    EXPECT_TRUE(added->SelfClosing());
    EXPECT_EQ(added->TagName(), u"div");
    EXPECT_TRUE(doc.Modified());

    doc.Clear();
    EXPECT_EQ(doc.Root()->ChildCount(), 0);
    EXPECT_EQ(doc.FindTagIndex(u"body"), -1);
    EXPECT_EQ(doc.FindTopElement(), nullptr);
}

TEST(XmlDocumentTree, ReparsingANodeReplacesItsContent) {
    TXmlDocument doc;
    doc.SetHtmlMode(true);
    doc.LoadFromText(u"<div class=\"k\"><b>old</b></div>");
    TXmlNode* div = doc.FindTopElement(u"div");
    ASSERT_NE(div, nullptr);
    div->Parse(u"new <i>text</i></div>", 0, u"div class=\"k\"");
    EXPECT_EQ(Utf8(Dump(div)), "div[span(new ) i(text)]");
    EXPECT_EQ(div->GetAttribute(u"class"), u"k");
}

} // namespace
