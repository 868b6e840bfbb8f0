#ifndef LINEBREAK_H
#define LINEBREAK_H

#include <QByteArray>

// A saved file's, as the platform's own text files separate lines.
QByteArray platformLineBreak();

#endif
