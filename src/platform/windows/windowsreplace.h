#ifndef WINDOWSREPLACE_H
#define WINDOWSREPLACE_H

#include "platform/filereplace.h"

#include <QString>
#include <memory>

// Saving with Windows' file calls as Microsoft documents them, tested against a
// model; filereplace_windows.cpp makes the real calls.
namespace windowsreplace {

// The codes GetLastError() gives that the steps tell apart (winerror.h).
enum Error : quint32 {
    kSuccess = 0,
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kSharingViolation = 32,
    kLockViolation = 33,
    kHandleDiskFull = 39,
    kNotSupported = 50,
    kFileExists = 80,
    kInvalidParameter = 87,
    kDiskFull = 112,
    kAlreadyExists = 183,
    kUnableToRemoveReplaced = 1175,
    kUnableToMoveReplacement = 1176,
    kUnableToMoveReplacement2 = 1177,
    kUserMappedFile = 1224,
};

// File attributes (FILE_ATTRIBUTE_*) that the steps look at or set.
enum Attribute : quint32 {
    kReadOnlyAttribute = 0x1,
    kHiddenAttribute = 0x2,
    kSystemAttribute = 0x4,
    kDirectoryAttribute = 0x10,
    kArchiveAttribute = 0x20,
    kNormalAttribute = 0x80,
    kTemporaryAttribute = 0x100,
    kReparsePointAttribute = 0x400,
    kOfflineAttribute = 0x1000,
    kNotContentIndexedAttribute = 0x2000,
    kPinnedAttribute = 0x80000,
    kUnpinnedAttribute = 0x100000,
};

using Handle = quintptr;

// The file calls; each returns kSuccess or GetLastError().
class Files
{
public:
    virtual ~Files() = default;
    // CreateFileW: CREATE_NEW, for writing and DELETE, sharing reading only.
    virtual quint32 create(const QString &path, Handle *handle) = 0;
    // WriteFile, until all of the bytes are written.
    virtual quint32 write(Handle handle, const char *data, qint64 size) = 0;
    // FlushFileBuffers.
    virtual quint32 flush(Handle handle) = 0;
    // SetFileInformationByHandle(FileDispositionInfo): gone as it closes.
    virtual quint32 removeOpen(Handle handle) = 0;
    // CloseHandle: gone either way; a failure means the data may be lost.
    virtual quint32 close(Handle handle) = 0;
    // GetFileAttributesW; false when it finds nothing at the path.
    virtual bool attributes(const QString &path, quint32 *attributes) = 0;
    virtual quint32 setAttributes(const QString &path, quint32 attributes) = 0;
    // Opens for DELETE, sharing all, and closes: could it be replaced now?
    virtual quint32 openForDelete(const QString &path) = 0;
    // ReplaceFileW with the backup name given, ignoring merge errors.
    virtual quint32 replace(const QString &replaced, const QString &replacement, const QString &backup) = 0;
    // MoveFileExW with MOVEFILE_WRITE_THROUGH (and REPLACE_EXISTING if asked).
    virtual quint32 move(const QString &from, const QString &to, bool replaceExisting) = 0;
    // A symbolic link's target (GetFinalPathNameByHandleW); empty for other reparse points.
    virtual quint32 linkTarget(const QString &path, QString *target) = 0;
    // DeleteFileW.
    virtual quint32 remove(const QString &path) = 0;
    // Sleep.
    virtual void pause(int ms) = 0;
};

// "NAME.XXXXXX" beside the path, written through the handle that created it so
// that no program opening it meanwhile locks the editor out. shownPath is for
// messages, callPath for the calls.
std::unique_ptr<filereplace::FileBeside> createBeside(Files &files, const QString &shownPath, const QString &callPath,
                                                      filereplace::Failure *failure);

// newFile is size bytes, flushed and closed.
filereplace::Failure putInPlace(Files &files, const QString &newFile, const QString &path, qint64 size,
                                const filereplace::Waiting &waiting = {});

// The long form Qt's file engine gives its own calls, the only one taken past
// MAX_PATH: \\?\C:\dir\file, \\?\UNC\server\share\file. A path in that form, a
// device's (\\.\) or one that is not full only gets Windows' separators.
QString longPathForm(const QString &fullPath);

} // namespace windowsreplace

#endif
