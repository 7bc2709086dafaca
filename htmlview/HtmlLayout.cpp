/*
 * Lays out a tree of TDiv boxes in two walks. AssignSizes goes top-down, resolving margins and
 * giving each box its width (and its height where one is declared), using Preferred for
 * content-sized widths and EnsureColumns for table columns. LayoutBlock then flows words and
 * inline children into lines, stacks block children, puts table cells at their column offsets and
 * works out auto heights from the bottom of the content. Preferred widths and columns are cached
 * by pass number, so LayoutPage clears those caches with ForgetMeasures first; word sizes,
 * spaceWidth and lineHeight come from MeasureBox.
 */
#include "htmlview/HtmlLayout.h"

#include "htmlview/HtmlBoxes.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// The pass number is compared with each box's preferredPass and each table's pass, so a value is
// computed only once per layout.
struct TLayout {
    TLayoutParams params;
    int pass = 0;

    // em lengths refer to the parent's font size, or to the box's own for the root; vertical picks
    // the vertical resolution.
    TLengthContext Context(const TDiv* box, double base, bool vertical) const {
        TLengthContext c;
        c.percentBase = base;
        c.parentFontSize = box->parent ? box->parent->font.pointSize : box->font.pointSize;
        c.resolution = vertical ? params.verticalResolution : params.horizontalResolution;
        return c;
    }

    // Undeclared margins are 0 and negative ones are clamped to 0, e.g. 10% of a container inner
    // width of 300 gives 30; extraBottomMargin is added even without a declared bottom margin.
    void ResolveMargins(TDiv* box, int containerInner) {
        int* margins[4] = {&box->leftMargin, &box->topMargin, &box->rightMargin, &box->bottomMargin};
        for (int i = 0; i < 4; ++i)
            *margins[i] = box->marginValue[i].Valid()
                              ? std::max(0, LengthToPixels(box->marginValue[i], Context(box, containerInner, false)))
                              : 0;
        box->bottomMargin += box->extraBottomMargin;
    }

    int DeclaredWidth(TDiv* box, int containerInner) {
        return std::max(0, LengthToPixels(box->widthValue, Context(box, containerInner, false)));
    }

    // Width of the box's own words, each followed by a space where it had a trailing blank.
    static int WordsWidth(const TDiv* box) {
        int sum = 0;
        for (const auto& word : box->contents) sum += word->width + (word->trailingBlank ? box->spaceWidth : 0);
        return sum;
    }

    // Computed once per pass and table: each column is as wide as its widest cell, using the
    // declared width or the preferred width capped at the available width. columnX is the running
    // sum, so widths 100, 50, 80 give offsets 0, 100, 150.
    void EnsureColumns(THtmlTable* table, int available) {
        if (!table || table->pass == pass) return;
        table->pass = pass;
        table->columnWidths.clear();
        for (const auto& row : table->cells)
            for (std::size_t c = 0; c < row.size(); ++c) {
                TDiv* cell = row[c];
                ResolveMargins(cell, available);
                int w = cell->widthValue.Valid() ? DeclaredWidth(cell, available)
                                                 : std::min(available, Preferred(cell, available));
                if (table->columnWidths.size() <= c) table->columnWidths.resize(c + 1, 0);
                table->columnWidths[c] = std::max(table->columnWidths[c], w);
            }
        table->columnX.assign(table->columnWidths.size(), 0);
        for (std::size_t c = 1; c < table->columnWidths.size(); ++c)
            table->columnX[c] = table->columnX[c - 1] + table->columnWidths[c - 1];
    }

    static int ColumnsWidth(const THtmlTable* table) {
        int sum = 0;
        for (int w : table->columnWidths) sum += w;
        return sum;
    }

    // The width the content would like: words and inline children side by
    // side, at least as wide as each block child; margins included.
    int Preferred(TDiv* box, int available) {
        if (box->preferredPass == pass) return box->preferredWidth;
        box->preferredPass = pass;
        box->preferredWidth = 0; // guards a cycle through a table's own cells
        int inner = available;
        if (box->blockLevel) {
            ResolveMargins(box, available);
            inner = std::max(0, available - box->leftMargin - box->rightMargin);
        }
        int result = 0;
        // Only a fixed declared width is taken as it is; a percentage falls through, and such a
        // box is measured by its content.
        if (box->blockLevel && box->widthValue.Valid() && box->widthValue.unit != LengthUnit::Percent) {
            result = DeclaredWidth(box, available);
        } else {
            int line = WordsWidth(box);
            int blocks = 0;
            // A row adds the sum of its table's column widths to the line; its cells are skipped
            // in the loop below, since the columns already count them.
            if (box->tableRole == TableRole::Table) EnsureColumns(box->table, inner);
            if (box->tableRole == TableRole::Row && box->table) {
                EnsureColumns(box->table, inner);
                line += ColumnsWidth(box->table);
            }
            for (const auto& child : box->children) {
                if (child->tableRole == TableRole::Cell) continue;
                // Absolute and fixed children (position 2 or 3) do not widen their parent.
                if (child->position >= 2) continue;
                const int w = Preferred(child.get(), inner);
                // Inline children add up while block children compete: words 40 plus an inline
                // child 30 next to a block child 100 gives max(70, 100) = 100, plus the margins.
                if (child->blockLevel) blocks = std::max(blocks, w);
                else line += w;
            }
            result = std::max(line, blocks);
            if (box->blockLevel) result += box->leftMargin + box->rightMargin;
        }
        box->preferredWidth = result;
        return result;
    }

    void AssignSizes(TDiv* box, int containerInner, int containerInnerHeight) {
        if (box->blockLevel) ResolveMargins(box, containerInner);
        box->widthAuto = false;
        // The root always takes the page width from the parameters, whatever it declares.
        if (!box->parent) {
            box->width = params.width;
        } else if (!box->blockLevel) {
            box->width = Preferred(box, containerInner);
            box->widthAuto = true;
        } else if (box->tableRole == TableRole::Cell && box->table && box->column >= 0 &&
                   box->column < int(box->table->columnWidths.size())) {
            box->width = box->table->columnWidths[std::size_t(box->column)];
        } else if (box->widthValue.Valid()) {
            box->width = DeclaredWidth(box, containerInner);
        } else {
            box->widthAuto = true;
            box->width = std::min(containerInner, Preferred(box, containerInner));
        }
        box->width = std::max(0, box->width);

        box->heightAuto = true;
        // A percentage height applies only when the container's inner height is known; -1 marks an
        // auto-height container, and the box then stays auto.
        if (box->blockLevel && box->heightValue.Valid()) {
            if (box->heightValue.unit != LengthUnit::Percent) {
                box->height = std::max(0, LengthToPixels(box->heightValue, Context(box, 0, true)));
                box->heightAuto = false;
            } else if (containerInnerHeight >= 0) {
                box->height = std::max(0, LengthToPixels(box->heightValue, Context(box, containerInnerHeight, true)));
                box->heightAuto = false;
            }
        }
        const int inner = box->blockLevel ? std::max(0, box->InnerWidth()) : containerInner;
        int innerHeight = containerInnerHeight;
        if (box->blockLevel) {
            // The root's inner height comes from the page height; an auto-height block passes -1
            // to its children.
            if (!box->parent) innerHeight = std::max(0, params.height - box->topMargin - box->bottomMargin);
            else innerHeight = box->heightAuto ? -1 : std::max(0, box->InnerHeight());
        }
        // Columns are settled before the children are visited, so the cells below a row find
        // columnWidths ready in their own AssignSizes.
        if (box->tableRole == TableRole::Table) EnsureColumns(box->table, inner);
        for (const auto& child : box->children) AssignSizes(child.get(), inner, innerHeight);
    }

    // Cursor of one block's flow: left and right are the content edges, line holds the words of
    // the current line for justifying, and cellBottom is the lowest cell bottom in a row.
    struct TFlow {
        TDiv* block = nullptr;
        int x = 0, y = 0;
        int lineHeight = 0;
        int left = 0, right = 0;
        std::vector<TContent*> line;
        int cellBottom = 0;
    };

    void NewLine(TFlow& f) {
        // Justify spreads the free space over the gaps step by step: 10 pixels and three words (n
        // = 2) move the second word by int(5.5) = 5 and the third by int(10.5) = 10, so the last
        // word ends at the right edge.
        if (f.block->horizontalAlign == 3 && f.line.size() > 1) {
            const TContent* last = f.line.back();
            const int extra = f.right - (last->x + last->width);
            if (extra > 0) {
                const int n = int(f.line.size()) - 1;
                for (int i = 1; i <= n; ++i) f.line[std::size_t(i)]->x += int(double(extra) * i / n + 0.5);
            }
        }
        // The next line starts below the tallest word of this one.
        f.y += f.lineHeight;
        f.x = f.left;
        f.lineHeight = 0;
        f.line.clear();
    }

    void PlaceWord(TContent* word, TFlow& f) {
        // Only a word that follows others on its line moves down: an overlong
        // word at the start of a line stays there rather than leave a blank line.
        if (!f.line.empty() && f.x + word->width > f.right) NewLine(f);
        // A blank that leads a line is not shown: the word's text starts at the margin.
        if (f.line.empty() && word->leadingBlank) f.x -= word->box->spaceWidth;
        word->x = f.x;
        word->y = f.y;
        f.x += word->width;
        if (word->trailingBlank) f.x += word->box->spaceWidth;
        f.lineHeight = std::max(f.lineHeight, word->height);
        f.line.push_back(word);
        f.block->flowWords.push_back(word);
        // A "br" inside running text ends the line after its word.
        if (word->lineBreaks > 0) {
            NewLine(f);
            // Each break after the first adds an empty line of the word's height: 3 breaks leave 2
            // blank lines.
            f.y += (word->lineBreaks - 1) * word->height;
        }
    }

    void FlowInline(TDiv* box, TFlow& f) {
        // An inline box shares its block's flow: x and y are where the flow stood when the box
        // began, endX and endY where it stopped, and its height runs to the bottom of the current
        // line.
        box->x = f.x;
        box->y = f.y;
        for (const auto& word : box->contents) PlaceWord(word.get(), f);
        for (const auto& child : box->children) {
            if (child->blockLevel) PlaceBlockChild(child.get(), f);
            else FlowInline(child.get(), f);
        }
        box->endX = f.x;
        box->endY = f.y;
        box->height = std::max(0, f.y + f.lineHeight - box->y);
    }

    void PlaceBlockChild(TDiv* child, TFlow& f) {
        // Absolute and fixed boxes sit at their offsets within the block's inner size; they do not
        // move the cursor and are not added to flowBlocks, so alignment shifts leave them in
        // place.
        if (child->position >= 2) {
            const TLengthContext hc = Context(child, f.block->InnerWidth(), false);
            const TLengthContext vc = Context(child, std::max(0, f.block->InnerHeight()), true);
            child->x = child->leftValue.Valid() ? LengthToPixels(child->leftValue, hc) : 0;
            child->y = child->topValue.Valid() ? LengthToPixels(child->topValue, vc) : 0;
            LayoutBlock(child);
            return;
        }
        if (child->tableRole == TableRole::Cell && f.block->tableRole == TableRole::Row && child->table &&
            child->column >= 0 && child->column < int(child->table->columnX.size())) {
            // All cells of a row share the row's top margin as y and stand at their column
            // offsets; the cursor does not move, so the row's height comes from cellBottom.
            child->x = f.left + child->table->columnX[std::size_t(child->column)];
            child->y = f.block->topMargin;
            LayoutBlock(child);
            f.cellBottom = std::max(f.cellBottom, child->y + child->height);
            f.block->flowBlocks.push_back(child);
            return;
        }
        // An ordinary block first closes the open line, then takes the full line below it.
        if (!f.line.empty()) NewLine(f);
        child->x = f.left;
        child->y = f.y;
        LayoutBlock(child);
        f.y += child->height;
        f.x = f.left;
        f.block->flowBlocks.push_back(child);
    }

    // Positions are relative to their block, so moving a child box moves its content with it.
    static void Shift(TDiv* block, int dy) {
        if (dy == 0) return;
        for (TContent* word : block->flowWords) word->y += dy;
        for (TDiv* child : block->flowBlocks) child->y += dy;
    }

    void LayoutBlock(TDiv* block) {
        // Cleared so that a second layout does not shift entries left from the previous one.
        block->flowWords.clear();
        block->flowBlocks.clear();
        TFlow f;
        f.block = block;
        f.left = block->leftMargin;
        f.right = block->width - block->rightMargin;
        f.x = f.left;
        f.y = block->topMargin;
        for (const auto& word : block->contents) PlaceWord(word.get(), f);
        for (const auto& child : block->children) {
            if (child->blockLevel) PlaceBlockChild(child.get(), f);
            else FlowInline(child.get(), f);
        }
        // Recorded before the last line is closed, so these describe the open last line.
        block->lastLineHeight = f.lineHeight;
        block->endX = f.x;
        block->endY = f.y;
        if (!f.line.empty()) NewLine(f);
        // Rows have no cursor advance from their cells; cellBottom supplies their height.
        int bottom = std::max(f.y, f.cellBottom);
        // An element kept as "br" is an empty line.
        if (bottom == block->topMargin && block->tag == u"br") bottom += block->lineHeight;
        if (block->heightAuto) {
            block->height = bottom + block->bottomMargin;
        } else if (block->verticalAlign != 0) {
            const int used = bottom - block->topMargin;
            int offset = block->height - block->bottomMargin - block->topMargin - used;
            if (block->verticalAlign == 1) offset /= 2;
            Shift(block, std::max(0, offset));
        }
        // Cells of a row are as high as the row, their content centred by default.
        if (block->tableRole == TableRole::Row) {
            const int rowInner = bottom - block->topMargin;
            for (TDiv* cell : block->flowBlocks) {
                if (cell->tableRole != TableRole::Cell || !cell->heightAuto) continue;
                // A row inner height of 50 and a cell of 30 grow the cell by 20 and move a centred
                // cell's content down by 10.
                const int grow = rowInner - cell->height;
                if (grow <= 0) continue;
                cell->height += grow;
                if (cell->verticalAlign == 1) Shift(cell, grow / 2);
                else if (cell->verticalAlign == 2) Shift(cell, grow);
            }
        }
        if (block->horizontalAlign == 1 || block->horizontalAlign == 2) {
            for (TDiv* child : block->flowBlocks) {
                if (child->tableRole == TableRole::Cell) continue;
                // Measured from the block's full width, not from its margins: a child 100 wide in
                // a block 300 wide goes to x 100 when centred and to 200 when right-aligned. Cells
                // are left at their column offsets.
                const int room = block->width - child->width;
                child->x = std::max(0, block->horizontalAlign == 1 ? room / 2 : room);
            }
        }
    }
};

// Preferred widths and table columns are worked out once per layout.
void ForgetMeasures(TDiv* box) {
    box->preferredPass = -1;
    // Only tables owned by a box are reset; others are reached through the box that owns them.
    if (box->ownTable) box->ownTable->pass = -1;
    for (const auto& child : box->children) ForgetMeasures(child.get());
}

} // namespace

void MeasureBox(TDiv* box) {
    const QFontMetrics metrics(box->font.ToQFont());
    box->spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    box->lineHeight = metrics.height();
    box->widestWord = 0;
    box->totalWordWidth = 0;
    for (const auto& word : box->contents) {
        if (auto* picture = dynamic_cast<TImageContent*>(word.get())) {
            // Pictures take the size of the pixmap as shown, or 0 when it is null.
            picture->width = picture->picture.isNull() ? 0 : picture->picture.width();
            picture->height = picture->picture.isNull() ? 0 : picture->picture.height();
        } else {
            // A leading blank adds one space width, the same space PlaceWord takes back when the
            // word starts a line.
            word->width = metrics.horizontalAdvance(QString::fromStdU16String(word->text)) +
                          (word->leadingBlank ? box->spaceWidth : 0);
            word->height = box->lineHeight;
        }
        box->widestWord = std::max(box->widestWord, word->width);
        box->totalWordWidth += word->width;
    }
}

int LayoutPage(TDiv* root, const TLayoutParams& params) {
    // A null root lays out nothing and gives a height of 0.
    if (!root) return 0;
    // Every layout uses pass 1, so without this reset the caches from the previous layout would
    // look current.
    ForgetMeasures(root);
    TLayout layout;
    layout.params = params;
    layout.pass = 1;
    layout.AssignSizes(root, params.width, params.height);
    root->x = 0;
    root->y = 0;
    layout.LayoutBlock(root);
    const int contentHeight = root->height;
    // The root is stretched to the minimum height, but the returned value is the height of the
    // content alone.
    if (params.minimumRootHeight > root->height) root->height = params.minimumRootHeight;
    return contentHeight;
}
