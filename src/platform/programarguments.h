#ifndef PROGRAMARGUMENTS_H
#define PROGRAMARGUMENTS_H

#include <QStringList>

// The process's command line as text, the program's own path first. Read
// before the application object exists, and so without its help.
QStringList programArguments(int argc, char *argv[]);

#endif
