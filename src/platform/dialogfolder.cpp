#include "platform/dialogfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dialogfolder {

QString choose(const Folders &folders, Qt::CaseSensitivity fileNameCase)
{
    const bool inProgramFolder = !folders.program.isEmpty()
        && QDir::cleanPath(folders.current).compare(QDir::cleanPath(folders.program), fileNameCase) == 0;
    if (!inProgramFolder)
        return folders.current;
    return folders.documentsExists ? folders.documents : folders.home;
}

QString current()
{
    Folders folders;
    folders.current = QDir::currentPath();
    folders.program = QCoreApplication::applicationDirPath();
    folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    folders.documentsExists = !folders.documents.isEmpty() && QFileInfo(folders.documents).isDir();
    folders.home = QDir::homePath();
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity fileNameCase = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity fileNameCase = Qt::CaseSensitive;
#endif
    return choose(folders, fileNameCase);
}

} // namespace dialogfolder
