// On X11 Qt 5 takes the density from the screen's reported physical size
// when the desktop sets none (Xft.dpi): some 100 DPI on many monitors and on
// Xvfb, which unrounded would draw at 104 % with uneven rows. Rounded, as
// Qt does by default; QT_SCALE_FACTOR still scales by any factor.
#include "platform/scalefactor.h"

Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::Round;
}
