/*
 * Builds a markup tree: TXmlDocument owns the root node and a tag table that turns each tag name
 * into an index. Each node stores that index, its decoded text, its unparsed attribute text and
 * its owned children. LoadFromText hands the whole text to the root's Parse, which recurses once
 * per nested start tag and returns where each element ended, so the parent resumes there.
 * Attributes are split out of their text only on first use and then cached.
 */
#include "htmlview/XmlDocument.h"

#include "language/TextFiles.h"

#include <algorithm>
#include <array>

// How the parser reads an element: the start tag's content decides the tag
// name, the attribute text and whether the element is empty; then one scan
// collects character data into a pending buffer, skips comments,
// declarations and processing instructions, keeps CDATA verbatim and parses
// every inner start tag recursively as a child. In HTML mode text that stands
// between child elements becomes "span" children, and a "br" inside running
// text becomes a line separator in the text instead of a node.

namespace {

constexpr char16_t kLineSeparator = u'\u2028';

// Empty text counts as blank, and so does any code unit at or below the space, tabs and line
// breaks included.
bool IsBlankText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= u' '; });
}

std::u16string TrimBlanks(std::u16string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] <= u' ') ++b;
    while (e > b && text[e - 1] <= u' ') --e;
    return std::u16string(text.substr(b, e - b));
}

std::u16string TrimRight(std::u16string_view text) {
    std::size_t e = text.size();
    while (e > 0 && text[e - 1] <= u' ') --e;
    return std::u16string(text.substr(0, e));
}

// Only characters below the blank: text keeps its surrounding blanks.
std::u16string_view TrimControls(std::u16string_view text) {
    while (!text.empty() && text.front() < u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() < u' ') text.remove_suffix(1);
    return text;
}

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

std::u16string LowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = LowerAscii(c);
    return out;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWith(std::u16string_view text, std::size_t at, std::u16string_view what) {
    return text.size() >= at + what.size() && text.substr(at, what.size()) == what;
}

// Matched after ASCII lowering, so "BR" and "Img" count as void too.
bool IsVoidHtmlElement(std::u16string_view name) {
    static constexpr std::array<std::u16string_view, 6> kVoid = {u"meta", u"base", u"link", u"br", u"img", u"hr"};
    const std::u16string lower = LowerAscii(name);
    return std::find(kVoid.begin(), kVoid.end(), lower) != kVoid.end();
}

// DecodeCharRefs runs first and the basic references second; the changed flag it reports is
// discarded.
std::u16string DecodeText(std::u16string_view text) {
    bool changed = false;
    return DecodeBasicReferences(DecodeCharRefs(text, changed));
}

} // namespace

// One left-to-right pass whose output is never scanned again: "&amp;lt;" becomes "&lt;", not "<".
std::u16string DecodeBasicReferences(std::u16string_view text) {
    struct Ref {
        std::u16string_view name;
        char16_t c;
    };
    static constexpr std::array<Ref, 8> kRefs = {{{u"&apos;", u'\''},
                                                  {u"&gt;", u'>'},
                                                  {u"&lt;", u'<'},
                                                  {u"&amp;", u'&'},
                                                  {u"&quot;", u'"'},
                                                  {u"&#0;", u'\0'},
                                                  {u"&#10;", u'\n'},
                                                  {u"&#13;", u'\r'}}};
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            const auto hit =
                std::find_if(kRefs.begin(), kRefs.end(), [&](const Ref& r) { return StartsWith(text, i, r.name); });
            if (hit != kRefs.end()) {
                out += hit->c;
                i += hit->name.size();
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------

TXmlNode::TXmlNode(TXmlDocument* document, TXmlNode* parent) : document_(document) { SetParent(parent); }

TXmlNode::~TXmlNode() { ClearChildren(); }

void TXmlNode::SetParent(TXmlNode* parent) {
    parent_ = parent;
    depth_ = parent ? parent->depth_ + 1 : 0;
}

void TXmlNode::ClearChildren() {
    // Last first, so a child never outlives a later sibling it might refer to.
    while (!children_.empty()) children_.pop_back();
}

TXmlNode* TXmlNode::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[std::size_t(index)].get();
}

int TXmlNode::IndexOf(const TXmlNode* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return int(i);
    return -1;
}

std::u16string TXmlNode::TagName() const { return document_ ? document_->TagNameAt(tag_) : std::u16string(); }

// Every field is reset first, so parsing into an existing node, as the document does with its
// root, drops its earlier content.
std::size_t TXmlNode::Parse(std::u16string_view text, std::size_t start, std::u16string_view tagContent) {
    ClearChildren();
    text_.clear();
    attributeText_.clear();
    attributes_.clear();
    attributesBuilt_ = false;
    selfClosing_ = false;
    const bool html = document_ && document_->HtmlMode();

    std::u16string content(tagContent);
    // A tag content starting with '/' arrives when a stray end tag is handed on as a child below;
    // the node reads nothing from the text, is named after the whole tag, such as "/p", and in
    // HTML mode gets a message child.
    if (!content.empty() && content.front() == u'/') {
        if (document_) document_->SetErrorSeen(true);
        if (html) AddChild(u"div")->SetText(u"Unexpected tag: " + content);
        selfClosing_ = true;
    }
    // For "img src=a.png /" the '/' is dropped, the name becomes "img" and the attribute text
    // "src=a.png".
    if (!content.empty() && content.back() == u'/') {
        content.pop_back();
        selfClosing_ = true;
    }
    std::u16string name = content;
    // Only a space ends the name, searched from the second character; without one the whole
    // content is the name.
    const std::size_t blank = content.find(u' ', 1);
    if (!content.empty() && blank != std::u16string::npos) {
        attributeText_ = TrimBlanks(std::u16string_view(content).substr(blank + 1));
        name = content.substr(0, blank);
    }
    // Registers the name in the tag table even for error nodes, so "/p" gets an index of its own.
    tag_ = document_ ? document_->TagIndex(name) : -1;
    // Returning start tells the caller that no content was consumed, so it resumes right after the
    // start tag.
    if (selfClosing_) return start;
    if (html && IsVoidHtmlElement(name)) {
        selfClosing_ = true;
        return start;
    }
    if (depth_ > kMaxXmlDepth) {
        selfClosing_ = true;
        return start;
    }

    const std::size_t n = text.size();
    std::u16string pending;
    bool collecting = true, inCdata = false, inComment = false;
    std::size_t openAt = std::u16string::npos; // a '<' whose tag is not yet closed
    // An element without its end tag runs to the end of the text.
    std::size_t result = n;
    std::size_t i = std::min(start, n);
    while (i < n) {
        const char16_t c = text[i];
        if (c == u'<' && !inCdata && !inComment && i + 1 < n && text[i + 1] == u'!') {
            if (StartsWith(text, i, u"<![CDATA[")) {
                // Text gathered before a CDATA section is decoded into the node's text first,
                // because the section itself is added undecoded.
                AddText(pending);
                pending.clear();
                inCdata = true;
                i += 9;
                continue;
            }
            if (StartsWith(text, i, u"<!--")) {
                inComment = true;
                i += 4;
                continue;
            }
        }
        if (c == u'<' && !inCdata && !inComment) {
            openAt = i;
            collecting = false;
            ++i;
            continue;
        }
        // The two ']' of "]]>" were already gathered, so they are cut off: "<![CDATA[a<b]]>" adds
        // "a<b" as it stands.
        if (c == u'>' && inCdata && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
            inCdata = false;
            text_ += std::u16string_view(pending).substr(0, pending.size() >= 2 ? pending.size() - 2 : 0);
            pending.clear();
            ++i;
            continue;
        }
        if (c == u'>' && inComment && i >= 2 && text[i - 1] == u'-' && text[i - 2] == u'-') {
            inComment = false;
            ++i;
            continue;
        }
        if (c == u'>' && openAt != std::u16string::npos && !inCdata && !inComment) {
            const std::u16string inner = TrimBlanks(text.substr(openAt + 1, i - openAt - 1));
            openAt = std::u16string::npos;
            collecting = true;
            ++i;
            // Empty tags and "<!DOCTYPE ...>" or "<?xml ...?>" style tags are dropped whole.
            if (inner.empty() || inner.front() == u'!' || inner.front() == u'?') continue;
            // End tags are compared exactly after trimming, so "</DIV>" does not close "div" and
            // is treated as stray; "</>" closes any element.
            if (inner == u"/" || inner == u"/" + name) {
                result = i;
                break;
            }
            if (inner.front() == u'/') {
                if (document_) document_->SetErrorSeen(true);
                if (html) AddChild(u"div")->SetText(u"Unexpected end tag " + inner + u", need /" + name);
            }
            // The stray end tag is still parsed as a child, which then takes the '/' branch at the
            // top of Parse.
            auto child = std::make_unique<TXmlNode>(document_, this);
            // A self-closing child returns the position right after its start tag, which i already
            // holds; max keeps the scan from ever moving back.
            i = std::max(i, child->Parse(text, i, inner));
            // XML mode drops children with no attributes, text or children, so "<br/>" leaves no
            // node, and all character data of the element joins its own text.
            if (!html) {
                if (!child->attributeText_.empty() || !child->text_.empty() || !child->children_.empty())
                    children_.push_back(std::move(child));
                continue;
            }
            // Blank text between children stays in the buffer instead of becoming a span.
            if (!IsBlankText(pending)) {
                // A "br" after running text becomes U+2028 plus a blank, and its node is
                // discarded: "one <br> two" gives "one", U+2028, "  two". After another child it
                // stays a node.
                if (LowerAscii(child->TagName()) == u"br") {
                    pending = TrimRight(pending);
                    pending += kLineSeparator;
                    pending += u' ';
                    continue;
                }
                // Text gathered before this child becomes a "span" sibling placed ahead of it;
                // SetText decodes it once here.
                auto span = std::make_unique<TXmlNode>(document_, this);
                span->Parse(u"", 0, u"span");
                span->SetText(pending);
                children_.push_back(std::move(span));
                pending.clear();
            }
            children_.push_back(std::move(child));
            continue;
        }
        if (collecting && !inComment) pending += c;
        ++i;
    }

    AddText(pending);
    // Text after the last child moves into a final span. AddText already decoded it, so it is
    // moved in directly, because SetText would decode it a second time. "<p>Hi <b>you</b>
    // there</p>" yields span, b, span, and p keeps no text.
    if (html && !children_.empty() && !IsBlankText(text_)) {
        auto span = std::make_unique<TXmlNode>(document_, this);
        span->Parse(u"", 0, u"span");
        span->text_ = std::move(text_);
        text_.clear();
        children_.push_back(std::move(span));
    }
    return result;
}

// The child is parsed from its start tag with no content to read, and the document is marked
// modified.
TXmlNode* TXmlNode::AddChild(std::u16string_view tagContent) {
    auto child = std::make_unique<TXmlNode>(document_, this);
    child->Parse(u"", 0, tagContent);
    children_.push_back(std::move(child));
    if (document_) document_->SetModified(true);
    return children_.back().get();
}

TXmlNode* TXmlNode::FindChild(std::u16string_view tagName) const {
    if (!document_) return nullptr;
    const int32_t index = document_->FindTagIndex(tagName);
    if (index < 0) return nullptr;
    for (const auto& child : children_)
        if (child->tag_ == index) return child.get();
    return nullptr;
}

// Runs once per parse; the list then stays cached, and SetAttribute edits it without touching the
// attribute text.
void TXmlNode::BuildAttributes() {
    if (attributesBuilt_) return;
    attributesBuilt_ = true;
    attributes_.clear();
    std::u16string name, value;
    bool inValue = false, afterEquals = false;
    char16_t quote = 0; // 0 in an unquoted value
    auto closeValue = [&] {
        inValue = false;
        name = TrimBlanks(name);
        if (name.empty() || value.empty()) return; // both kept: the name runs on
        attributes_.emplace_back(name, DecodeText(value));
        name.clear();
        value.clear();
    };
    // The end of the text counts as one more blank.
    const std::u16string source = attributeText_ + u' ';
    // For "a="1" b=2 c" this yields a=1 and b=2; the bare "c" has no value and is not kept, and
    // values are decoded but names are not.
    for (char16_t c : source) {
        if (inValue) {
            if (quote ? c == quote : (c == u' ' || c == u'>')) closeValue();
            else value += c;
            continue;
        }
        const bool rightAfterEquals = afterEquals;
        afterEquals = false;
        if (c == u'"' || c == u'\'') {
            inValue = true;
            quote = c;
        } else if (c == u'=') {
            afterEquals = true;
        } else if (rightAfterEquals) {
            inValue = true;
            quote = 0;
            if (c == u' ' || c == u'>') closeValue();
            else value += c;
        } else {
            name += c;
        }
    }
}

const std::vector<std::pair<std::u16string, std::u16string>>& TXmlNode::Attributes() {
    BuildAttributes();
    return attributes_;
}

std::u16string TXmlNode::GetAttribute(std::u16string_view name) {
    BuildAttributes();
    for (const auto& [key, value] : attributes_)
        if (EqualsIgnoringCase(key, name)) return value;
    return {};
}

void TXmlNode::SetAttribute(std::u16string_view name, std::u16string_view value) {
    // Building first matters: a later first build would clear the list and lose this edit. A match
    // keeps the case of its stored name.
    BuildAttributes();
    auto it = std::find_if(attributes_.begin(), attributes_.end(),
                           [&](const auto& a) { return EqualsIgnoringCase(a.first, name); });
    if (it != attributes_.end()) it->second = value;
    else attributes_.emplace_back(std::u16string(name), std::u16string(value));
    if (document_) document_->SetModified(true);
}

// Each added chunk is trimmed of controls and decoded on its own.
void TXmlNode::AddText(std::u16string_view text) { text_ += DecodeText(TrimControls(text)); }

void TXmlNode::SetText(std::u16string_view text) { text_ = DecodeText(TrimControls(text)); }

void TXmlNode::MoveUp() {
    if (!parent_) return;
    const int index = parent_->IndexOf(this);
    if (index <= 0) return;
    std::swap(parent_->children_[std::size_t(index)], parent_->children_[std::size_t(index - 1)]);
}

std::unique_ptr<TXmlNode> TXmlNode::TakeChild(int index) {
    if (index < 0 || index >= ChildCount()) return nullptr;
    std::unique_ptr<TXmlNode> child = std::move(children_[std::size_t(index)]);
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    return child;
}

TXmlNode* TXmlNode::InsertChild(int index, std::unique_ptr<TXmlNode> child) {
    if (!child) return nullptr;
    index = std::clamp(index, 0, ChildCount());
    child->SetParent(this);
    TXmlNode* raw = child.get();
    children_.insert(children_.begin() + index, std::move(child));
    return raw;
}

// ---------------------------------------------------------------------------

TXmlDocument::TXmlDocument() { Clear(); }

TXmlDocument::~TXmlDocument() { root_.reset(); }

void TXmlDocument::Clear() {
    // The tag table is emptied and "_Root" registered first, so the root's tag index is 0.
    root_.reset();
    tags_.clear();
    tagIndex_.clear();
    TagIndex(u"_Root");
    root_ = std::make_unique<TXmlNode>(this);
    root_->Parse(u"", 0, u"_Root");
}

void TXmlDocument::LoadFromText(std::u16string_view text) {
    // The error flag is cleared before parsing so it reports only this text; the modified flag is
    // cleared after, because error messages added during the parse set it.
    errorSeen_ = false;
    if (!root_) {
        root_ = std::make_unique<TXmlNode>(this);
    }
    // The returned end position is unused: any text after a top-level "</>" or "</_Root>" is
    // ignored.
    root_->Parse(text, 0, u"_Root");
    modified_ = false;
}

int32_t TXmlDocument::TagIndex(std::u16string_view name) {
    const std::u16string key(name);
    if (auto it = tagIndex_.find(key); it != tagIndex_.end()) return it->second;
    // New names are numbered by their position in the table, so TagNameAt reverses the lookup;
    // "DIV" and "div" get different indices.
    const auto index = int32_t(tags_.size());
    tags_.push_back(key);
    tagIndex_.emplace(key, index);
    return index;
}

int32_t TXmlDocument::FindTagIndex(std::u16string_view name) const {
    auto it = tagIndex_.find(std::u16string(name));
    return it == tagIndex_.end() ? -1 : it->second;
}

std::u16string TXmlDocument::TagNameAt(int32_t index) const {
    if (index < 0 || index >= int32_t(tags_.size())) return {};
    return tags_[std::size_t(index)];
}

TXmlNode* TXmlDocument::FindTopElement(std::u16string_view name) const {
    if (!root_) return nullptr;
    if (name.empty()) return root_->Child(0);
    return root_->FindChild(name);
}
