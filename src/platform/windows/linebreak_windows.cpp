/*
 * Ends lines on Windows with two bytes, CR then LF.
 */
#include "platform/linebreak.h"

QByteArray platformLineBreak()
{
    return QByteArrayLiteral("\r\n");
}
