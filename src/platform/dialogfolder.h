#ifndef DIALOGFOLDER_H
#define DIALOGFOLDER_H

#include <QString>

// The folder the open and save dialogs start in: the current folder, unless
// that is the program's own (where the Windows Start-menu entry starts it;
// README.md, "The Start menu"): then Documents as the system names it now, or
// the home folder where Documents is missing.
namespace dialogfolder {

struct Folders {
    QString current;   // the process's current folder
    QString program;   // the folder that holds the executable
    QString documents; // the user's Documents, as the system names it now
    bool documentsExists = false;
    QString home;
};

// The decision alone; folders compared as Qt writes them, in fileNameCase.
QString choose(const Folders &folders, Qt::CaseSensitivity fileNameCase);

// The folder for this process, read when a dialog is about to open.
QString current();

} // namespace dialogfolder

#endif
