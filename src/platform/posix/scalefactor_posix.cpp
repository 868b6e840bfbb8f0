// Rounded, as Qt does by default: unrounded, a density from the screen's size
// gives uneven rows (README.md, "Building for Windows").
#include "platform/scalefactor.h"

Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::Round;
}
