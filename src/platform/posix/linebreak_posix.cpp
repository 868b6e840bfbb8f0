/*
 * Saved files separate their lines with a single line feed here.
 */
#include "platform/linebreak.h"

QByteArray platformLineBreak()
{
    return QByteArrayLiteral("\n");
}
