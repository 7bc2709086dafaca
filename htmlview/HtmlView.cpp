/*
 * Turns an HTML text into a tree of styled boxes and measured words, and then into Qt widgets that
 * react to the mouse. LoadHtml fills document_, translates marked nodes and builds the box tree.
 * Layout and Render both depend on a host widget set through SetHostForm. Render creates the
 * widgets and MoveControls copies the computed geometry onto them. Clicks on word labels and
 * panels come back to the view, which calls the WordClicked hooks, keeps the selection, opens
 * links or an edit frame, and rebuilds everything after an edit.
 */
#include "htmlview/HtmlView.h"

#include "htmlview/HtmlEditFrame.h"
#include "htmlview/NamedReferences.h"
#include "htmlview/TranPanel.h"
#include "language/PhraseSystem.h"
#include "language/StringBasics.h"
#include "language/TextFiles.h"
#include "language/ui/DesktopOpen.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

// From page to controls: the document is parsed in HTML mode, the
// translation pass replaces marked contents by phrases, runs of inline
// children beside block children are wrapped in anonymous blocks, and every
// element below "body" becomes a box with its style, font and words. Layout
// (HtmlLayout) positions boxes and words; rendering then puts a panel per
// block box and a label per word on the host.

namespace {

// A word that ends in this character forces a line break. BuildContents strips every trailing one
// from a word and counts them in lineBreaks.
constexpr char16_t kLineSeparator = u'\u2028';
// Background colour of selected word labels. It is put in their palette's Window role, so it shows
// only while autoFillBackground is on.
const QColor kSelectedColor(177, 199, 235);

// Folds only ASCII capitals. That is enough for tag names, attribute values and keys, which are
// compared here with lower-case literals.
std::u16string Lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return out;
}

// Tags that get a panel of their own. br is among them, so a line break becomes a block box.
// Callers pass the tag already lowered.
bool IsBlockTag(std::u16string_view lowerTag) {
    static constexpr std::array<std::u16string_view, 10> kBlocks = {u"body", u"div",    u"p",     u"table",  u"tr",
                                                                    u"td",   u"iframe", u"frame", u"center", u"br"};
    return std::find(kBlocks.begin(), kBlocks.end(), lowerTag) != kBlocks.end();
}

// A word ends after one of these characters, and the character stays in that word. BuildContents
// drops blanks before this test is reached.
bool IsBreakChar(char16_t c) {
    return c == u' ' || c == u'\u00AD' || c == u'\uFF0C' || c == u'\u3002' || c == u'\uFF01';
}

// Chinese and Japanese text has no blanks between words: a line may end after
// any ideograph, kana or full-width sign, or a sentence would run out of its box.
bool IsCjkBreak(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}
// Closing signs stay with the character before them, opening signs with the one after.
bool IsCjkClosing(char16_t c) {
    return std::u16string_view(
               u"\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\uFF09\u300D\u300F\u300B\u3009\u3011\u201D\u2019")
               .find(c) != std::u16string_view::npos;
}
bool IsCjkOpening(char16_t c) {
    return std::u16string_view(u"\uFF08\u300C\u300E\u300A\u3008\u3010\u201C\u2018").find(c) !=
           std::u16string_view::npos;
}

QString Q(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// One label per word; clicks go to the view.
class TWordLabel : public QLabel {
public:
    // Plain text keeps markup characters in a word literal. Zero margins and indent make the label
    // exactly the size of the word rectangle that MoveControls gives it.
    TWordLabel(THtmlView* view, TContent* word, QWidget* parent) : QLabel(parent), view_(view), word_(word) {
        setTextFormat(Qt::PlainText);
        setContentsMargins(0, 0, 0, 0);
        setMargin(0);
        setIndent(0);
    }

protected:
    // The event is accepted so the press does not travel on to the parent panel.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) view_->ClickWord(word_, event->modifiers());
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) view_->DoubleClickWord(word_);
        event->accept();
    }

private:
    THtmlView* view_;
    TContent* word_;
};

} // namespace

// ---------------------------------------------------------------------------

THtmlView::THtmlView(QObject* parent, TPhraseSystem* phrases)
    : QObject(parent), phrases_(phrases ? phrases : PhraseSystem()) {}

// Passing true also drops the phrase system pointer, after the boxes and controls are freed.
THtmlView::~THtmlView() { Clear(true); }

void THtmlView::FreeEditors() { FreeEditFrames(this); }

// Edit frames are freed first, since each one is made for a box in this tree. lastClicked_ is
// reset because its word dies with the tree. The root panel is hidden before destruction, and
// rendered_ false stops Layout from moving controls that no longer exist.
void THtmlView::FreeBoxes() {
    FreeEditors();
    lastClicked_ = nullptr;
    if (root_ && root_->control) root_->control->hide();
    root_.reset();
    rendered_ = false;
}

void THtmlView::Clear(bool releasePhrases) {
    FreeBoxes();
    document_.Clear();
    if (releasePhrases) phrases_ = nullptr;
}

// Only stored; the values take effect at the next Layout. Percentages in style attributes,
// however, read layoutWidth_ when the boxes are built.
void THtmlView::SetLayoutSize(int width, int height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
}

// Order is left, top, right, bottom, the same as marginValue, so the printer-margin style
// subtracts side by side.
void THtmlView::SetPrinterMargins(int left, int top, int right, int bottom) {
    printerMargins_[0] = left;
    printerMargins_[1] = top;
    printerMargins_[2] = right;
    printerMargins_[3] = bottom;
}

// Clear(false) keeps the phrase system. Translation runs on the parsed nodes before boxes exist,
// so replaced contents get boxes and words like any other text.
void THtmlView::LoadHtml(std::u16string_view text) {
    Clear(false);
    document_.SetHtmlMode(true);
    document_.LoadFromText(text);
    TranslateNode(document_.Root());
    RebuildBoxes();
}

// --- translation -------------------------------------------------------------

void THtmlView::TranslateNode(TXmlNode* node) {
    // A node is translated by its translate attribute or, failing that, by a {{phr=...}} marker at
    // the start of its text. When either succeeds, its content is re-parsed from the phrase.
    std::u16string replacement;
    bool found = false;
    const std::u16string how = Lower(node->GetAttribute(u"translate"));
    bool handled = false;
    // yes, on, true and text translate the node's decoded text from the base language; id=N
    // fetches phrase N. A recognised value counts as handled even without a phrase system, so the
    // text marker is then not tried.
    if (!how.empty()) {
        if (how == u"yes" || how == u"on" || how == u"true" || how == u"text") {
            handled = true;
            if (phrases_) {
                replacement = phrases_->TranslateFromBase(FromWide(DecodeNamedReferences(node->Text()), CP_ACP));
                found = true;
            }
        } else if (how.starts_with(u"id=")) {
            handled = true;
            const int id = StrToIntDef0(std::u16string_view(how).substr(3));
            if (id > 0 && phrases_) {
                replacement = phrases_->GetById(id);
                found = true;
            }
        }
    }
    // Marker example: text {{phr=12}}Hello gives key 12}}Hello (at most 16 characters), which is
    // cut at }} to 12, so phrase 12 replaces the whole text. With {{phr=text}}Hello the id is 0,
    // the key is text, and Hello is translated instead.
    if (!handled && Lower(std::u16string_view(node->Text()).substr(0, 6)) == u"{{phr=") {
        const std::u16string& text = node->Text();
        std::u16string key = text.substr(6, 16);
        const std::size_t close = key.find(u"}}");
        if (close != std::u16string::npos) key.resize(close);
        const std::size_t afterKey = text.find(u"}}", 6);
        const int id = StrToIntDef0(key);
        if (id > 0 && phrases_) {
            replacement = phrases_->GetById(id);
            found = true;
        } else if (Lower(key) == u"text" && phrases_ && afterKey != std::u16string::npos) {
            replacement = phrases_->TranslateFromBase(FromWide(text.substr(afterKey + 2), CP_ACP));
            found = true;
        }
    }
    // The node is re-parsed from the replacement plus its own closing tag, with its tag name and
    // original attributes as start content. Attributes therefore survive and only the inner
    // content changes.
    if (found) {
        const std::u16string tag = node->TagName();
        std::u16string content = tag;
        if (!node->AttributeText().empty()) content += u" " + node->AttributeText();
        node->Parse(replacement + u"</" + tag + u">", 0, content);
    }
    // Children are visited after the replacement, so elements brought in by a phrase are
    // translated too.
    for (int i = 0; i < node->ChildCount(); ++i) TranslateNode(node->Child(i));
}

// --- boxes -------------------------------------------------------------------

void THtmlView::WrapInlineRuns(TXmlNode* node) {
    // Block children are counted first, and only a node holding both block and inline children is
    // changed. Example: span, div, b, i become wrapper(span), div, wrapper(b, i).
    int blocks = 0;
    for (int i = 0; i < node->ChildCount(); ++i)
        if (IsBlockTag(Lower(node->Child(i)->TagName()))) ++blocks;
    if (blocks > 0 && blocks < node->ChildCount()) {
        for (int i = 0; i < node->ChildCount(); ++i) {
            if (IsBlockTag(Lower(node->Child(i)->TagName()))) continue;
            // Each wrapper is parsed as a div, itself a block tag, so the loop skips it
            // afterwards. It takes the following inline siblings up to the next block child.
            auto wrapper = std::make_unique<TXmlNode>(&document_, node);
            wrapper->Parse(u"", 0, u"div /");
            TXmlNode* run = node->InsertChild(i, std::move(wrapper));
            while (i + 1 < node->ChildCount() && !IsBlockTag(Lower(node->Child(i + 1)->TagName())))
                run->InsertChild(run->ChildCount(), node->TakeChild(i + 1));
        }
    }
    // Mixed children deeper down are wrapped too, whatever this level holds.
    for (int i = 0; i < node->ChildCount(); ++i) WrapInlineRuns(node->Child(i));
}

// Without html and body nothing is built and root_ stays empty, which Layout and Render treat as
// an empty page. Wrapping edits the document tree itself and is done before any box exists.
void THtmlView::RebuildBoxes() {
    FreeBoxes();
    TXmlNode* html = document_.FindTopElement(u"html");
    TXmlNode* body = html ? html->FindChild(u"body") : nullptr;
    if (!body) return;
    WrapInlineRuns(body);
    root_ = CreateBox(body, nullptr);
}

// Boxes are made depth first. A box is styled, with its words measured, before its children are
// created, so each child copies its parent's final font, link and alignment.
std::unique_ptr<TDiv> THtmlView::CreateBox(TXmlNode* node, TDiv* parent) {
    auto box = std::make_unique<TDiv>();
    box->node = node;
    box->view = this;
    box->parent = parent;
    box->tag = Lower(node->TagName());
    box->blockLevel = IsBlockTag(box->tag);
    box->enclosingBlock = parent ? parent->NearestBlock() : nullptr;
    if (parent) {
        box->font = parent->font;
        // A word inside a link's bold part still belongs to the link.
        box->link = parent->link;
    } else {
        // The root has no parent to inherit from, so its default font counts as its own.
        box->ownFont = true;
    }
    // A table box owns the THtmlTable that its rows and cells register in. Descendants share this
    // pointer until a nested table brings its own.
    if (box->tag == u"table") {
        box->ownTable = std::make_unique<THtmlTable>();
        box->table = box->ownTable.get();
        box->tableRole = TableRole::Table;
    } else if (parent && parent->table) {
        box->table = parent->table;
        // Each tr adds a row and an empty cell list. A td is filed in the last row at the next
        // column, so the second td of a row gets column 1. A td met before any tr gets no cell
        // role.
        if (box->tag == u"tr") {
            box->tableRole = TableRole::Row;
            box->table->rows.push_back(box.get());
            box->table->cells.emplace_back();
        } else if (box->tag == u"td" && !box->table->cells.empty()) {
            box->tableRole = TableRole::Cell;
            box->column = int(box->table->cells.back().size());
            box->table->cells.back().push_back(box.get());
        } else if (box->tag == u"tbody") {
            box->tableRole = TableRole::Body;
        }
    }
    StyleBox(box.get());
    for (int i = 0; i < node->ChildCount(); ++i) box->children.Add(CreateBox(node->Child(i), box.get()));
    return box;
}

// The order of steps sets priority. Tag defaults come first, then the style attribute, then the
// width, height and bgcolor attributes, which override style values for the same property.
void THtmlView::StyleBox(TDiv* box) {
    if (!box->blockLevel && box->parent) box->horizontalAlign = box->parent->horizontalAlign;
    // Cells default to verticalAlign 1; a valign attribute below may change it.
    if (box->tableRole == TableRole::Cell) box->verticalAlign = 1;
    box->background = -1;
    if (box->tag == u"a") {
        box->ownFont = true;
        box->font.underline = true;
        box->font.color = 0xFF0000; // blue: red in the low byte
    } else if (box->tag == u"b") {
        box->ownFont = true;
        box->font.bold = true;
    } else if (box->tag == u"center") {
        box->horizontalAlign = 1;
        box->widthValue = TLength{100, LengthUnit::Percent};
    }
    TXmlNode* node = box->node;
    ApplyStyle(box, node->GetAttribute(u"style"));
    if (auto w = ParseLength(node->GetAttribute(u"width"))) box->widthValue = *w;
    if (auto h = ParseLength(node->GetAttribute(u"height"))) box->heightValue = *h;
    if (auto c = ParseColor(node->GetAttribute(u"bgcolor"))) box->background = *c;
    const std::u16string align = node->GetAttribute(u"align");
    bool aligned = false;
    if (!align.empty()) {
        // Only the first letter counts. absmiddle, center and middle give 1, justify gives 3 and
        // right gives 2. left or an unknown value keeps the inherited alignment.
        switch (align.front()) {
        case u'a':
        case u'A':
        case u'c':
        case u'C':
        case u'm':
        case u'M':
            box->horizontalAlign = 1;
            aligned = true;
            break;
        case u'j':
        case u'J':
            box->horizontalAlign = 3;
            aligned = true;
            break;
        case u'r':
        case u'R':
            box->horizontalAlign = 2;
            aligned = true;
            break;
        default:
            break;
        }
    }
    const std::u16string valign = node->GetAttribute(u"valign");
    if (!valign.empty()) {
        // A value starting with b selects 2 and one starting with t selects 0; any other value
        // keeps the default.
        if (valign.front() == u'b' || valign.front() == u'B') box->verticalAlign = 2;
        else if (valign.front() == u't' || valign.front() == u'T') box->verticalAlign = 0;
    }
    // An aligned block without a width of its own is given 100% of its container.
    if (aligned && box->blockLevel && !box->widthValue.Valid()) box->widthValue = TLength{100, LengthUnit::Percent};
    const std::u16string href = node->GetAttribute(u"href");
    if (!href.empty()) box->link = href;
    if (box->tag == u"p") box->extraBottomMargin += 16;
    // Words are built last, once the final font is known, because MeasureBox sizes them with it.
    BuildContents(box);
}

// Each declaration is compared with lower-case literals as given, and unknown properties are
// ignored, so a later declaration overrides an earlier one. Font sizes use the parent's point size
// as reference, and percentages use the layout width at the time the box is built.
void THtmlView::ApplyStyle(TDiv* box, std::u16string_view style) {
    TLengthContext fontContext;
    fontContext.parentFontSize = box->parent ? box->parent->font.pointSize : box->font.pointSize;
    fontContext.percentBase = layoutWidth_;
    fontContext.resolution = horizontalResolution_;
    for (const auto& [property, value] : SplitDeclarations(style)) {
        if (property == u"background-color") {
            if (auto c = ParseColor(value)) box->background = *c;
        } else if (property == u"color") {
            if (auto c = ParseColor(value)) {
                box->ownFont = true;
                box->font.color = *c;
            }
        } else if (property == u"font-size") {
            if (auto length = ParseLength(value))
                if (auto size = FontSizeFromLength(*length, fontContext)) {
                    box->ownFont = true;
                    box->font.pointSize = *size;
                }
        } else if (property == u"font-weight") {
            if (value == u"bold") box->font.bold = box->ownFont = true;
            else if (value == u"normal") box->font.bold = false, box->ownFont = true;
        } else if (property == u"font-style") {
            if (value == u"italic") box->font.italic = box->ownFont = true;
            else if (value == u"normal") box->font.italic = false, box->ownFont = true;
        } else if (property == u"text-decoration") {
            if (value == u"underline") box->font.underline = box->ownFont = true;
            else if (value == u"line-through") box->font.strikeOut = box->ownFont = true;
            else if (value == u"none") box->font.underline = box->font.strikeOut = false, box->ownFont = true;
        } else if (property == u"width") {
            if (auto l = ParseLength(value)) box->widthValue = *l;
        } else if (property == u"height") {
            if (auto l = ParseLength(value)) box->heightValue = *l;
        } else if (property == u"left") {
            if (auto l = ParseLength(value)) box->leftValue = *l;
        } else if (property == u"top") {
            if (auto l = ParseLength(value)) box->topValue = *l;
        } else if (property == u"margin") {
            if (auto l = ParseLength(value))
                for (TLength& m : box->marginValue) m = *l;
        } else if (property == u"margin-left" || property == u"margin-top" || property == u"margin-right" ||
                   property == u"margin-bottom") {
            static constexpr std::array<std::u16string_view, 4> kSides = {u"margin-left", u"margin-top",
                                                                          u"margin-right", u"margin-bottom"};
            // The index into marginValue follows kSides: 0 left, 1 top, 2 right, 3 bottom.
            const auto side = std::find(kSides.begin(), kSides.end(), property) - kSides.begin();
            if (auto l = ParseLength(value)) box->marginValue[side] = *l;
        } else if (property == u"position") {
            // 0 static, 1 relative, 2 absolute, 3 fixed; any other value resets position to 0.
            box->position = value == u"absolute" ? 2 : value == u"relative" ? 1 : value == u"fixed" ? 3 : 0;
        } else if (property == u"-paper-size") {
            if (value == u"a4") {
                box->widthValue = TLength{210, LengthUnit::Mm};
                box->heightValue = TLength{297, LengthUnit::Mm};
            }
        } else if (property == u"-margin-type") {
            // Takes the printer's margins off the declared ones: margin-left 20px with a printer
            // margin of 5 leaves 15px, and a result below 0 becomes 0. Margins not given in px
            // count as 0. Only margins declared earlier in the same style are seen.
            if (value == u"printer-margin") {
                for (int i = 0; i < 4; ++i) {
                    TLength& m = box->marginValue[i];
                    const double px = m.Valid() && m.unit == LengthUnit::Px ? m.value : 0;
                    m = TLength{std::max(0.0, px - printerMargins_[i]), LengthUnit::Px};
                }
            }
        }
    }
}

void THtmlView::BuildContents(TDiv* box) {
    if (!box->parent) return; // the root box has no words of its own
    if (box->tag == u"img") {
        BuildPicture(box);
        MeasureBox(box);
        return;
    }
    // Leading blanks and control characters are dropped and recorded in leading. Inside the text,
    // each control character becomes a blank and runs of blanks collapse to one. kLineSeparator is
    // above the blank, so it survives.
    std::u16string text = DecodeNamedReferences(box->node->Text());
    std::size_t start = 0;
    while (start < text.size() && text[start] <= u' ') ++start;
    const bool leading = start > 0;
    std::u16string clean;
    for (std::size_t i = start; i < text.size(); ++i) {
        char16_t c = text[i] < u' ' ? u' ' : text[i];
        if (c == u' ' && !clean.empty() && clean.back() == u' ') continue;
        clean += c;
    }
    std::vector<std::unique_ptr<TContent>> words;
    // Stores one finished word. Each trailing line separator is removed from the text and adds one
    // to lineBreaks.
    auto push = [&](std::u16string word, bool trailing) {
        auto content = std::make_unique<TContent>();
        content->box = box;
        content->trailingBlank = trailing;
        while (!word.empty() && word.back() == kLineSeparator) {
            word.pop_back();
            ++content->lineBreaks;
        }
        content->text = std::move(word);
        words.push_back(std::move(content));
    };
    if (box->tag == u"a") {
        // A link stays one piece and never wraps.
        bool trailing = !clean.empty() && clean.back() == u' ';
        if (trailing) clean.pop_back();
        if (!clean.empty()) push(clean, trailing);
    } else {
        std::u16string word;
        for (std::size_t i = 0; i < clean.size(); ++i) {
            const char16_t c = clean[i];
            // A blank ends the current word with trailingBlank set. A blank right after a break
            // character marks the word already pushed instead.
            if (c == u' ') {
                if (!word.empty()) push(std::exchange(word, {}), true);
                else if (!words.empty()) words.back()->trailingBlank = true;
                continue;
            }
            word += c;
            const char16_t next = i + 1 < clean.size() ? clean[i + 1] : u' ';
            // A CJK character ends its word unless it is an opening sign or the next one is a
            // closing sign. Example: for 你好。 the first character is pushed alone, the second waits
            // for the closing 。, and 。 as a break character pushes 好。.
            if (IsBreakChar(c) || (IsCjkBreak(c) && !IsCjkOpening(c) && !IsCjkClosing(next)))
                push(std::exchange(word, {}), false);
        }
        if (!word.empty()) push(word, false);
    }
    // Only line separators make a word that holds nothing visible: it still breaks the line.
    if (!words.empty()) words.front()->leadingBlank = leading;
    for (auto& w : words) box->contents.Add(std::move(w));
    // Word sizes are fixed here at build time, not in Layout.
    MeasureBox(box);
}

// The declared sizes are kept for layout. The pixel sizes used to build the picture take the
// layout width as percentage base.
void THtmlView::BuildPicture(TDiv* box) {
    auto picture = std::make_unique<TImageContent>();
    picture->box = box;
    TXmlNode* node = box->node;
    if (auto w = ParseLength(node->GetAttribute(u"width"))) picture->declaredWidth = *w;
    if (auto h = ParseLength(node->GetAttribute(u"height"))) picture->declaredHeight = *h;
    TLengthContext context;
    context.percentBase = layoutWidth_;
    context.parentFontSize = box->font.pointSize;
    const int w = picture->declaredWidth.Valid() ? LengthToPixels(picture->declaredWidth, context) : 0;
    const int h = picture->declaredHeight.Valid() ? LengthToPixels(picture->declaredHeight, context) : 0;
    // internal-bullet draws a solid rectangle in the text colour instead of reading a file. This
    // happens only when both sizes exceed 1 pixel; otherwise the box gets no content at all.
    if (Lower(node->GetAttribute(u"embeddedfile")) == u"internal-bullet") {
        if (w > 1 && h > 1) {
            QPixmap bullet(w, h);
            bullet.fill(box->font.ToQColor());
            picture->picture = bullet;
            picture->transparent = true;
            box->contents.Add(std::move(picture));
        }
        return;
    }
    const QString file = Q(node->GetAttribute(u"src"));
    QImage image;
    // src is read as a local file path, with the image's orientation applied by the reader. A
    // missing or unreadable file becomes the word Image.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull()) {
        auto word = std::make_unique<TContent>();
        word->box = box;
        word->text = u"Image";
        box->contents.Add(std::move(word));
        return;
    }
    picture->unscaled = QPixmap::fromImage(image);
    // With both sizes the image is stretched to them. With width only, the height keeps the aspect
    // ratio: a 200x100 image with width 50 gets 50*100/200+0.5 = 25. With height only, or neither,
    // it keeps its natural size. unscaled holds the original pixels.
    QSize size = image.size();
    if (w > 0 && h > 0) size = QSize(w, h);
    else if (w > 0) size = QSize(w, std::max(1, int(double(w) * image.height() / std::max(1, image.width()) + 0.5)));
    picture->picture = size == image.size()
                           ? picture->unscaled
                           : picture->unscaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    box->contents.Add(std::move(picture));
}

// --- layout and controls -----------------------------------------------------

void THtmlView::Layout() {
    // An empty tree has content height 0 and nothing to move.
    if (!root_) {
        contentHeight_ = 0;
        return;
    }
    TLayoutParams params;
    params.width = layoutWidth_;
    params.height = layoutHeight_;
    params.horizontalResolution = horizontalResolution_;
    params.verticalResolution = verticalResolution_;
    // With fillHostHeight_ the root is raised to the host height less heightOffset_.
    if (fillHostHeight_ && host_) params.minimumRootHeight = host_->height() - heightOffset_;
    contentHeight_ = LayoutPage(root_.get(), params);
    // Controls exist only after Render; before that, only box and word geometry is computed.
    if (rendered_) MoveControls(root_.get());
}

// An existing root panel is moved to the new host. With fitToHost the layout size follows the host
// less the offsets, and resolution is fixed at 96. Renders when nothing is rendered yet.
void THtmlView::SetHostForm(QWidget* host, bool fitToHost, int heightOffset, int widthOffset) {
    host_ = host;
    fitToHost_ = fitToHost;
    heightOffset_ = heightOffset;
    widthOffset_ = widthOffset;
    if (root_ && root_->control && host) root_->control->setParent(host);
    if (fitToHost_ && host) {
        layoutWidth_ = host->width() - widthOffset_;
        layoutHeight_ = host->height() - heightOffset_;
        horizontalResolution_ = verticalResolution_ = 96;
    }
    if (!rendered_) Render();
}

// Only the width follows the host here; the layout height keeps its last value.
void THtmlView::Relayout() {
    if (fitToHost_ && host_) {
        layoutWidth_ = host_->width() - widthOffset_;
        horizontalResolution_ = verticalResolution_ = 96;
    }
    Layout();
}

// rendered_ is false during Layout, so geometry is computed without touching controls that
// CreateControls has not made yet. The root panel is shown only after every child has been placed.
void THtmlView::Render() {
    if (!host_) return;
    rendered_ = false;
    Layout();
    if (!root_) return;
    CreateControls(root_.get(), host_);
    rendered_ = true;
    MoveControls(root_.get());
    root_->control->show();
}

// Block boxes get a panel, transparent when no background is set. Inline boxes add no widget and
// pass their parent's panel on to their children.
void THtmlView::CreateControls(TDiv* box, QWidget* parentPanel) {
    QWidget* panel = parentPanel;
    if (box->blockLevel) {
        auto* created = new TTranPanel(parentPanel, box->background < 0);
        if (box->background >= 0) {
            const auto c = uint32_t(box->background);
            // background holds red in the low byte, then green, then blue.
            created->SetColor(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
        created->onClick = [this, box] { ClickPanel(box); };
        // The root stays hidden while its children are built.
        if (!box->parent) created->hide();
        box->control = created;
        panel = created;
    }
    // Labels go on the panel of the nearest block box, and MoveControls places them there using
    // the word coordinates.
    QWidget* wordPanel = box->NearestBlock() ? box->NearestBlock()->control.data() : panel;
    if (!wordPanel) wordPanel = panel;
    const QFont font = box->font.ToQFont();
    // Window holds the selection colour, which is painted only while SetSelected turns on
    // autoFillBackground.
    QPalette palette = wordPanel->palette();
    palette.setColor(QPalette::WindowText, box->font.ToQColor());
    palette.setColor(QPalette::Window, kSelectedColor);
    for (const auto& word : box->contents) {
        auto* label = new TWordLabel(this, word.get(), wordPanel);
        if (auto* picture = dynamic_cast<TImageContent*>(word.get())) {
            label->setPixmap(picture->picture);
        } else {
            label->setText(Q(word->text));
            // A font is set only where it differs from the panel's, so the other labels keep using
            // the panel's font.
            if (font != wordPanel->font()) label->setFont(font);
            label->setPalette(palette);
        }
        if (!box->link.empty()) {
            label->setCursor(Qt::PointingHandCursor);
            label->setToolTip(Q(box->link));
        }
        // Restores the highlight of a word that is already marked selected.
        label->setAutoFillBackground(word->selected);
        label->show();
        word->control = label;
    }
    for (const auto& child : box->children) CreateControls(child.get(), panel);
    // Child panels are shown after their contents are made; the root is shown by Render.
    if (box->blockLevel && box->parent) box->control->show();
}

// Block panels take their box rectangle and word labels take their word rectangle.
void THtmlView::MoveControls(TDiv* box) {
    if (box->blockLevel && box->control) box->control->setGeometry(box->x, box->y, box->width, box->height);
    for (const auto& word : box->contents) {
        if (!word->control) continue;
        // A word with a leading blank is laid out including it. The label starts spaceWidth
        // further right and is that much narrower (never below 0), so the blank is neither
        // clickable nor highlighted.
        const int lead = word->leadingBlank ? box->spaceWidth : 0;
        word->control->setGeometry(word->x + lead, word->y, std::max(0, word->width - lead), word->height);
    }
    for (const auto& child : box->children) MoveControls(child.get());
}

// Gives words in document order: each box's own words, then its children's, depth first.
// Shift-click ranges follow this order.
std::vector<TContent*> THtmlView::Words() const {
    std::vector<TContent*> out;
    std::function<void(const TDiv*)> walk = [&](const TDiv* box) {
        for (const auto& word : box->contents) out.push_back(word.get());
        for (const auto& child : box->children) walk(child.get());
    };
    if (root_) walk(root_.get());
    return out;
}

// --- mouse ---------------------------------------------------------------------

void THtmlView::WordClicked(QWidget*, TDiv*, int&) {}
// Empty here. ClickWord, ClickPanel and DoubleClickWord read flags after the call and skip each
// step whose Suppress bit is set.
void THtmlView::WordDoubleClicked(QWidget*, TDiv*, int&) {}

// Keeps the flag and the label's highlight in step; a word without a control changes only the
// flag.
void THtmlView::SetSelected(TContent* word, bool selected) {
    word->selected = selected;
    if (word->control) word->control->setAutoFillBackground(selected);
}

// Ctrl toggles this word alone. Shift selects every word from the last clicked one to this one and
// clears the rest. A plain click selects only this word.
void THtmlView::ClickWord(TContent* word, Qt::KeyboardModifiers modifiers) {
    if (!word) return;
    int flags = 0;
    WordClicked(word->control, word->box, flags);
    if (!(flags & SuppressSelection)) {
        const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
        const std::vector<TContent*> words = Words();
        if (ctrl) {
            SetSelected(word, !word->selected);
        } else if (shift && lastClicked_) {
            // If the last clicked word is not found, a is end and every word is cleared.
            const auto a = std::find(words.begin(), words.end(), lastClicked_);
            const auto b = std::find(words.begin(), words.end(), word);
            const auto from = std::min(a, b), to = std::max(a, b);
            for (auto it = words.begin(); it != words.end(); ++it)
                SetSelected(*it, a != words.end() && it >= from && it <= to);
        } else {
            for (TContent* w : words) SetSelected(w, w == word);
        }
    }
    // Links open through linkOpener_ when it is set, otherwise with the desktop handler. This does
    // not depend on selection being suppressed.
    if (!(flags & SuppressLink) && !word->box->link.empty()) {
        if (linkOpener_) linkOpener_(word->box->link);
        else OpenWithDesktop(QUrl::fromUserInput(Q(word->box->link)));
    }
    // Updated even when selection was suppressed, so the next Shift-click ranges from here.
    lastClicked_ = word;
}

// A click on a panel clears the whole selection unless the hook suppresses it.
void THtmlView::ClickPanel(TDiv* box) {
    int flags = 0;
    WordClicked(box ? box->control.data() : nullptr, box, flags);
    if (flags & SuppressSelection) return;
    for (TContent* w : Words()) SetSelected(w, false);
}

void THtmlView::DoubleClickWord(TContent* word) {
    if (!word) return;
    int flags = 0;
    WordDoubleClicked(word->control, word->box, flags);
    if (!(flags & SuppressEditor)) OpenEditor(word);
}

THTMLViewEditFrame* THtmlView::EditorOf(const TDiv* box) const { return FindEditFrame(box); }

// Replaces any frame already open for this box. The frame is placed at the label's position in
// host coordinates, or at the word's layout position when the word has no label.
void THtmlView::OpenEditor(TContent* word) {
    if (!host_ || !word->box) return;
    FreeEditFramesOf(word->box);
    auto* frame = new THTMLViewEditFrame(this, word->box, host_);
    RegisterEditFrame(frame);
    QPoint at(word->x, word->y);
    if (word->control) at = word->control->mapTo(host_, QPoint(0, 0));
    frame->move(at);
    frame->show();
    frame->raise();
    if (frame->Edit1->isVisible() && frame->Edit1->isEnabled()) frame->Edit1->setFocus();
}

// Stores the text as the node's raw text and rebuilds the whole box tree from the document;
// translation is not run again. The rebuild frees every box, word and edit frame, so box must not
// be used after it.
void THtmlView::ApplyEdit(TDiv* box, const std::u16string& text) {
    if (!box || !box->node) return;
    box->node->SetRawText(text);
    document_.SetModified(true);
    RebuildBoxes();
    Render();
    edited_ = true;
}
