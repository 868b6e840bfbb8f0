#ifndef WINDOWSREPLACE_H
#define WINDOWSREPLACE_H

#include "filereplace.h"
#include "progress.h"

#include <QString>

// Putting a saved file in place with Windows' file calls, as Microsoft
// documents them. Free of any platform, so that it is tested everywhere
// against a model of that documented behaviour, which wine does not
// follow in full; filereplace_windows.cpp gives it the real calls.
namespace windowsreplace {

// The codes GetLastError() gives that the steps tell apart (winerror.h).
enum Error : quint32 {
    kSuccess = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kSharingViolation = 32,
    kLockViolation = 33,
    kHandleDiskFull = 39,
    kFileExists = 80,
    kDiskFull = 112,
    kAlreadyExists = 183,
    kUnableToRemoveReplaced = 1175,
    kUnableToMoveReplacement = 1176,
    kUnableToMoveReplacement2 = 1177,
};
constexpr quint32 kDirectoryAttribute = 0x10; // FILE_ATTRIBUTE_DIRECTORY

// The file calls the replacement makes. Each returns kSuccess or the code
// GetLastError() gave.
class Files
{
public:
    virtual ~Files() = default;
    // GetFileAttributesW; false when it finds nothing at the path.
    virtual bool attributes(const QString &path, quint32 *attributes) = 0;
    virtual quint32 setAttributes(const QString &path, quint32 attributes) = 0;
    // Opens the file for DELETE, sharing everything, and closes it again:
    // whether it could be taken away now, as replacing it does.
    virtual quint32 openForDelete(const QString &path) = 0;
    // FlushFileBuffers, through a handle opened for writing.
    virtual quint32 flush(const QString &path) = 0;
    // ReplaceFileW, with no backup, ignoring merge errors.
    virtual quint32 replace(const QString &replaced, const QString &replacement) = 0;
    // MoveFileExW, never over a file that is there.
    virtual quint32 move(const QString &from, const QString &to) = 0;
    // DeleteFileW.
    virtual quint32 remove(const QString &path) = 0;
    // Sleep.
    virtual void pause(int ms) = 0;
};

// Puts newFile (size bytes, written and closed) in place of path. Returns
// what failed, Reason::None once the file is in place.
filereplace::Failure putInPlace(Files &files, const QString &newFile, const QString &path, qint64 size,
                                const Progress &progress = {});

// The long form of a full path, as Qt's file engine gives it to its own
// calls: C:\dir\file becomes \\?\C:\dir\file and \\server\share\file
// becomes \\?\UNC\server\share\file. Past MAX_PATH characters the calls
// take no other. A path already in that form or a device's (\\.\), and one
// that is not full, only get Windows' separators.
QString longPathForm(const QString &fullPath);

} // namespace windowsreplace

#endif
