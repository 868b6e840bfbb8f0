// Rounded, as Qt does by default: without Xft.dpi, Qt 5 on X11 derives the
// density from the screen's reported size, which unrounded gives uneven rows
// (README.md, "Building for Windows"). QT_SCALE_FACTOR still scales freely.
#include "platform/scalefactor.h"

Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::Round;
}
