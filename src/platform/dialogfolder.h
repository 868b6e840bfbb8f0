#ifndef DIALOGFOLDER_H
#define DIALOGFOLDER_H

#include <QString>

// The folder the open and save dialogs start in. Started from a console, the
// editor opens them in the folder the user is working in. Started in its own
// folder, which is how the Windows Start-menu entry starts it (a start
// folder that exists for every user, which Documents need not: OneDrive's
// folder backup and folder-redirection policies move it), it opens them in
// the user's Documents as the system names it now, or, where that folder is
// missing, in the home folder.
namespace dialogfolder {

struct Folders {
    QString current;   // the process's current folder
    QString program;   // the folder that holds the executable
    QString documents; // the user's Documents, as the system names it now
    bool documentsExists = false;
    QString home;
};

// The decision alone. Folders are compared as Qt writes them, with the case
// of their names mattering or not as on the platform's file systems.
QString choose(const Folders &folders, Qt::CaseSensitivity fileNameCase);

// The folder for this process, read when a dialog is about to open.
QString current();

} // namespace dialogfolder

#endif
