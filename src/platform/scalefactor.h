#ifndef SCALEFACTOR_H
#define SCALEFACTOR_H

#include <Qt>

// How the screen's scale factor is rounded, which differs by platform in
// what the factor is made from.
Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding();

#endif
