#pragma once
// The 13 x 13 pictures of the marks, shown in the result list and the legend.
#include "engine/SearchTypes.h"

#include <QPixmap>

inline constexpr int MarkPictureSize = 13;

// Null for Mark::Virtual (a virtual row has no picture). Needs a QGuiApplication.
const QPixmap& MarkPicture(Mark mark);
