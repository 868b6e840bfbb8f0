#ifndef LINEBREAK_H
#define LINEBREAK_H

#include <QByteArray>

// Rows are separated like this in a saved file: as the platform's own text
// files are.
QByteArray platformLineBreak();

#endif
