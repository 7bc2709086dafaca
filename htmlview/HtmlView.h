#pragma once
// THtmlView renders a small subset of HTML with inline CSS onto a host widget
// by building ordinary controls: one panel per block element, one label per
// word, one picture label per image. Elements may ask for their content to be
// replaced by a numbered phrase or by the translation of their own text; the
// replacement is parsed as HTML in turn. Words can be selected with the mouse,
// links open with the desktop, and a double click edits an element's text.
#include "htmlview/HtmlBoxes.h"
#include "htmlview/HtmlLayout.h"
#include "htmlview/XmlDocument.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPhraseSystem;
class THTMLViewEditFrame;

// Bits of the flags a hook hands back.
enum HtmlViewHookFlag : int { SuppressSelection = 1, SuppressLink = 2, SuppressEditor = 4 };

class THtmlView : public QObject {
    Q_OBJECT
public:
    // Without a phrase system the program's own is used.
    explicit THtmlView(QObject* parent = nullptr, TPhraseSystem* phrases = nullptr);
    ~THtmlView() override;

    // Forgets the page, parses the text in HTML mode, translates and builds the boxes.
    void LoadHtml(std::u16string_view text);
    // Remembers the host; with fitting on the page takes the host's size less
    // the offsets. Renders when not yet rendered.
    void SetHostForm(QWidget* host, bool fitToHost = true, int heightOffset = 0, int widthOffset = 0);
    // Lays the page out again for the host's current width and moves the controls.
    void Relayout();
    // Lays out and creates every control on the host.
    void Render();
    // Forgets the page: editors, boxes and their controls, the document.
    void Clear(bool releasePhrases = false);
    // Frees the boxes and their controls and builds them again from the document.
    void RebuildBoxes();

    TXmlDocument& Document() { return document_; }
    TDiv* RootBox() const { return root_.get(); }
    QWidget* Host() const { return host_; }
    bool Rendered() const { return rendered_; }
    bool Edited() const { return edited_; }
    void SetEdited(bool on) { edited_ = on; }
    int ContentHeight() const { return contentHeight_; }
    int LayoutWidth() const { return layoutWidth_; }
    void SetLayoutSize(int width, int height);
    void SetFitToHost(bool on) { fitToHost_ = on; }
    void SetFillHostHeight(bool on) { fillHostHeight_ = on; }
    void SetPrinterMargins(int left, int top, int right, int bottom);
    TContent* LastClicked() const { return lastClicked_; }

    // Every word and picture in document order.
    std::vector<TContent*> Words() const;
    // Lays the page out without controls (the host, when there is one, gives the fill height).
    void Layout();

    // What a click, Shift+click, Ctrl+click or double click on a word does;
    // the labels call these, tests may too.
    void ClickWord(TContent* word, Qt::KeyboardModifiers modifiers);
    void ClickPanel(TDiv* box);
    void DoubleClickWord(TContent* word);
    void SetSelected(TContent* word, bool selected);

    // Stands in for the desktop when a link is opened (tests); empty restores it.
    void SetLinkOpener(std::function<void(const std::u16string&)> opener) { linkOpener_ = std::move(opener); }

    // The inline editor of a box, if one is open.
    THTMLViewEditFrame* EditorOf(const TDiv* box) const;
    // Takes the editor's text for its box: stores it, rebuilds and renders the page.
    void ApplyEdit(TDiv* box, const std::u16string& text);

protected:
    // Hooks, called before the view acts; set flag bits to stop it.
    virtual void WordClicked(QWidget* control, TDiv* box, int& flags);
    virtual void WordDoubleClicked(QWidget* control, TDiv* box, int& flags);

private:
    void TranslateNode(TXmlNode* node);
    void WrapInlineRuns(TXmlNode* node);
    std::unique_ptr<TDiv> CreateBox(TXmlNode* node, TDiv* parent);
    void StyleBox(TDiv* box);
    void ApplyStyle(TDiv* box, std::u16string_view style);
    void BuildContents(TDiv* box);
    void BuildPicture(TDiv* box);
    void CreateControls(TDiv* box, QWidget* parentPanel);
    void MoveControls(TDiv* box);
    void FreeBoxes();
    void FreeEditors();
    void OpenEditor(TContent* word);

    TPhraseSystem* phrases_ = nullptr;
    TXmlDocument document_;
    std::unique_ptr<TDiv> root_;
    QPointer<QWidget> host_;
    int layoutWidth_ = 1000, layoutHeight_ = 600;
    int horizontalResolution_ = 96, verticalResolution_ = 96;
    int printerMargins_[4] = {0, 0, 0, 0};
    int widthOffset_ = 0, heightOffset_ = 0;
    bool rendered_ = false;
    bool fitToHost_ = true;
    bool fillHostHeight_ = true;
    bool edited_ = false;
    int contentHeight_ = 0;
    TContent* lastClicked_ = nullptr;
    std::function<void(const std::u16string&)> linkOpener_;
};
