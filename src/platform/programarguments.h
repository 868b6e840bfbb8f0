#ifndef PROGRAMARGUMENTS_H
#define PROGRAMARGUMENTS_H

#include <QStringList>

// The process's command line as text, the program's own path first. Read
// before the QApplication exists, and so without QCoreApplication::arguments.
QStringList programArguments(int argc, char *argv[]);

#endif
