#pragma once
// A small, tolerant markup parser and its node tree. The parser never fails:
// stray and mismatched end tags set the document's error flag and, in HTML
// mode, become visible "div" nodes carrying a message, so a broken page still
// renders. Widget-free.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TXmlDocument;

class TXmlNode {
public:
    explicit TXmlNode(TXmlDocument* document, TXmlNode* parent = nullptr);
    ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    // Parses one element whose start tag held tagContent (name, attributes,
    // a closing "/"), its content beginning at text[start] (0-based). Returns
    // the index just after the element's end tag, or text.size() when it has none.
    std::size_t Parse(std::u16string_view text, std::size_t start, std::u16string_view tagContent);

    // Appends a child made from a start tag alone ("div /" gives a self-closing div).
    TXmlNode* AddChild(std::u16string_view tagContent);
    // The first child with that tag name; the name is never added to the tag table.
    TXmlNode* FindChild(std::u16string_view tagName) const;
    std::u16string TagName() const;
    int32_t TagIndex() const { return tag_; }

    // Attribute names are matched ignoring ASCII case, as HTML does.
    std::u16string GetAttribute(std::u16string_view name);
    void SetAttribute(std::u16string_view name, std::u16string_view value);
    const std::vector<std::pair<std::u16string, std::u16string>>& Attributes();
    const std::u16string& AttributeText() const { return attributeText_; }

    // Both drop leading and trailing control characters (blanks stay) and
    // decode numeric and the eight basic character references.
    void AddText(std::u16string_view text);
    void SetText(std::u16string_view text);
    // The text exactly as given, no decoding.
    void SetRawText(std::u16string text) { text_ = std::move(text); }
    const std::u16string& Text() const { return text_; }

    bool SelfClosing() const { return selfClosing_; }
    void SetSelfClosing(bool selfClosing) { selfClosing_ = selfClosing; }

    int ChildCount() const { return static_cast<int>(children_.size()); }
    TXmlNode* Child(int index) const;
    int IndexOf(const TXmlNode* child) const;
    TXmlNode* Parent() const { return parent_; }
    TXmlDocument* Document() const { return document_; }
    int Depth() const { return depth_; }

    // Exchanges the node with its previous sibling, if it has one.
    void MoveUp();
    // Takes a child out of the list; the caller owns it.
    std::unique_ptr<TXmlNode> TakeChild(int index);
    // Puts a node into the child list at the index (clamped); the node becomes this one's.
    TXmlNode* InsertChild(int index, std::unique_ptr<TXmlNode> child);
    void ClearChildren();

private:
    void BuildAttributes();
    void SetParent(TXmlNode* parent);

    TXmlDocument* document_ = nullptr;
    TXmlNode* parent_ = nullptr;
    int32_t tag_ = -1;
    int depth_ = 0;
    std::u16string attributeText_;
    bool attributesBuilt_ = false;
    std::vector<std::pair<std::u16string, std::u16string>> attributes_;
    std::u16string text_;
    bool selfClosing_ = false;
    std::vector<std::unique_ptr<TXmlNode>> children_;
};

class TXmlDocument {
public:
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;

    // Parses the text into the root; clears the error and modified flags.
    // The tag table keeps its entries: a new page calls Clear first.
    void LoadFromText(std::u16string_view text);
    // Frees the tree, empties the tag table and makes a new empty root.
    void Clear();

    // Index of the name in the tag table (exact comparison), appended when missing.
    int32_t TagIndex(std::u16string_view name);
    // -1 when the name is not in the table.
    int32_t FindTagIndex(std::u16string_view name) const;
    std::u16string TagNameAt(int32_t index) const;

    // The first child of the root with that tag name; the root's first child without a name.
    TXmlNode* FindTopElement(std::u16string_view name = {}) const;
    TXmlNode* Root() const { return root_.get(); }

    bool HtmlMode() const { return htmlMode_; }
    void SetHtmlMode(bool on) { htmlMode_ = on; }
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    bool ErrorSeen() const { return errorSeen_; }
    void SetErrorSeen(bool on) { errorSeen_ = on; }

private:
    std::vector<std::u16string> tags_;
    std::unordered_map<std::u16string, int32_t> tagIndex_;
    std::unique_ptr<TXmlNode> root_;
    bool htmlMode_ = false;
    bool modified_ = false;
    bool errorSeen_ = false;
};

// Nesting deeper than this is cut off: a deeper start tag is kept as an empty
// element, so hostile input cannot exhaust the stack of the recursive parser.
inline constexpr int kMaxXmlDepth = 200;

// The eight basic references ("&apos;" "&gt;" "&lt;" "&amp;" "&quot;" "&#0;"
// "&#10;" "&#13;"), tried in that order at every ampersand; any other
// ampersand stays as it is.
std::u16string DecodeBasicReferences(std::u16string_view text);
