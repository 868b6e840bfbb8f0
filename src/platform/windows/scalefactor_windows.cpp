// Windows gives the user's own scaling setting (125 %, 150 %, 175 %...):
// taken as it is, where Qt 5 would draw everything but the text at 200 %
// for 150 %.
#include "platform/scalefactor.h"

Qt::HighDpiScaleFactorRoundingPolicy scaleFactorRounding()
{
    return Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
}
