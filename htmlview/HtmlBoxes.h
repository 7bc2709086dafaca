#pragma once
// The boxes the HTML view lays out: one TDiv per element, holding its words
// (TContent) or its picture (TImageContent); THtmlTable ties the rows and
// cells of a table together.
#include "htmlview/CssValues.h"
#include "htmlview/OwningList.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class TXmlNode;
class THtmlView;
class TDiv;

struct TFontSpec {
    QString family = QStringLiteral("Verdana");
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0; // Windows colour value, red in the low byte
    QFont ToQFont() const;
    QColor ToQColor() const;
    bool operator==(const TFontSpec&) const = default;
};

class TContent {
public:
    virtual ~TContent();
    QPointer<QWidget> control; // a label or picture, owned by its panel
    TDiv* box = nullptr;
    std::u16string text;
    int x = 0, y = 0, width = 0, height = 0;
    bool leadingBlank = false;
    bool trailingBlank = false;
    int lineBreaks = 0; // line separators that followed the word
    bool selected = false;
};

class TImageContent : public TContent {
public:
    TLength declaredWidth, declaredHeight;
    QPixmap picture;  // as shown
    QPixmap unscaled; // the picture as loaded, kept for later layouts once scaled down
    bool transparent = false;
};

class THtmlTable {
public:
    std::vector<TDiv*> rows;
    std::vector<std::vector<TDiv*>> cells; // per row
    std::vector<int> columnWidths;
    std::vector<int> columnX;
    int pass = -1;
};

enum class TableRole : uint8_t { None = 0, Table = 1, Body = 3, Row = 5, Cell = 6 };

class TDiv {
public:
    ~TDiv();
    TXmlNode* node = nullptr;
    std::u16string tag; // lower case
    THtmlView* view = nullptr;
    TDiv* parent = nullptr;
    TDiv* enclosingBlock = nullptr; // the nearest block-level box above
    TDiv* NearestBlock() { return blockLevel ? this : enclosingBlock; }

    int x = 0, y = 0, width = 0, height = 0;
    bool widthAuto = true, heightAuto = true;
    int endX = 0, endY = 0;
    TLength widthValue, heightValue;
    int widestWord = 0, totalWordWidth = 0, lastLineHeight = 0;
    TLength marginValue[4]; // left, top, right, bottom
    int extraBottomMargin = 0;
    int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    QPointer<QWidget> control;

    bool blockLevel = false;
    int horizontalAlign = 0; // 0 left, 1 centre, 2 right, 3 justify
    int verticalAlign = 0;   // 0 top, 1 middle, 2 bottom
    int position = 0;        // 0 static, 1 relative, 2 absolute, 3 fixed
    TLength leftValue, topValue;
    int64_t background = -1;
    std::u16string link;
    TFontSpec font;
    bool ownFont = false;
    int spaceWidth = 0, lineHeight = 0;

    THtmlTable* table = nullptr;
    std::unique_ptr<THtmlTable> ownTable;
    TableRole tableRole = TableRole::None;
    int column = -1; // of a cell

    TDestroyObjectsList<TContent> contents{true};
    TDestroyObjectsList<TDiv> children{true};

    // Layout bookkeeping: what this block's flow placed, for alignment shifts.
    std::vector<TContent*> flowWords;
    std::vector<TDiv*> flowBlocks;
    int preferredWidth = 0;
    int preferredPass = -1;
    int InnerWidth() const { return width - leftMargin - rightMargin; }
    int InnerHeight() const { return height - topMargin - bottomMargin; }
};
