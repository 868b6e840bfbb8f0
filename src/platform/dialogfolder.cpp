/*
 * Picks the folder a file dialog opens in. current() gathers the folders from Qt and hands them to
 * choose(), which decides from its arguments alone. Both ask inProgramFolder(), so the fields
 * current() leaves empty are ones choose() will not read.
 */
#include "platform/dialogfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dialogfolder {

namespace {

bool inProgramFolder(const Folders &folders, Qt::CaseSensitivity fileNameCase)
{
    // An unset program folder matches nothing, so the current folder is kept. cleanPath drops a
    // trailing slash: "/opt/app/" and "/opt/app" compare equal.
    return !folders.program.isEmpty()
        && QDir::cleanPath(folders.current).compare(QDir::cleanPath(folders.program), fileNameCase) == 0;
}

} // namespace

QString choose(const Folders &folders, Qt::CaseSensitivity fileNameCase)
{
    if (!inProgramFolder(folders, fileNameCase))
        return folders.current;
    return folders.documentsExists ? folders.documents : folders.home;
}

QString current()
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity fileNameCase = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity fileNameCase = Qt::CaseSensitive;
#endif
    Folders folders;
    folders.current = QDir::currentPath();
    folders.program = QCoreApplication::applicationDirPath();
    // Documents may be redirected to a share, where looking it up waits:
    // only a dialog that opens there looks.
    if (inProgramFolder(folders, fileNameCase)) {
        folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        folders.documentsExists = !folders.documents.isEmpty() && QFileInfo(folders.documents).isDir();
        folders.home = QDir::homePath();
    }
    return choose(folders, fileNameCase);
}

} // namespace dialogfolder
