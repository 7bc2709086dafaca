#pragma once
// Layout of the box tree: widths top-down (declared, percentage, or the
// content's preferred width limited to the containing block), then one flow
// per block that places words left to right and wraps them at the block's
// right margin, stacks block children, sets table cells side by side and
// aligns children horizontally and vertically.
class TDiv;

struct TLayoutParams {
    int width = 1000;
    int height = 600;
    int horizontalResolution = 96;
    int verticalResolution = 96;
    // The root box is made at least this high (0: no minimum).
    int minimumRootHeight = 0;
};

// Font metrics of the box and the sizes of its words (not of its children).
void MeasureBox(TDiv* box);
// Lays out the whole tree; returns the height of the content before the root
// was raised to the minimum height.
int LayoutPage(TDiv* root, const TLayoutParams& params);
