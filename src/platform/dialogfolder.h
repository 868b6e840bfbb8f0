#ifndef DIALOGFOLDER_H
#define DIALOGFOLDER_H

#include <QString>

// The folder the file dialogs start in: the current one, unless that is the
// program's own (README.md, "The Start menu"): then Documents, else home.
namespace dialogfolder {

struct Folders {
    QString current;
    QString program;   // the executable's
    QString documents; // as the system names it now
    bool documentsExists = false;
    QString home;
};

// The decision alone; folders compared as Qt writes them, in fileNameCase.
QString choose(const Folders &folders, Qt::CaseSensitivity fileNameCase);

// Read when a dialog is about to open.
QString current();

} // namespace dialogfolder

#endif
