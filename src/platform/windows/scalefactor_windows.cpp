// The user's scaling setting as it is: rounded, Qt 5 would draw all but the
// text at 200 % for 150 %.
#include "platform/scalefactor.h"

Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
}
