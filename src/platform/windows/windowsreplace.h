#ifndef WINDOWSREPLACE_H
#define WINDOWSREPLACE_H

#include "platform/filereplace.h"

#include <QString>
#include <memory>

// Writing a saved file beside the path and putting it in place with
// Windows' file calls, as Microsoft documents them. Free of any platform,
// so that it is tested everywhere against a model of that documented
// behaviour, which wine does not follow in full; filereplace_windows.cpp
// gives it the real calls.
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

// A file handle, as the calls give it.
using Handle = quintptr;

// The file calls the steps make. Each returns kSuccess or the code
// GetLastError() gave.
class Files
{
public:
    virtual ~Files() = default;
    // CreateFileW with CREATE_NEW, for writing and DELETE, sharing only
    // reading.
    virtual quint32 create(const QString &path, Handle *handle) = 0;
    // WriteFile, until all of the bytes are written.
    virtual quint32 write(Handle handle, const char *data, qint64 size) = 0;
    // FlushFileBuffers.
    virtual quint32 flush(Handle handle) = 0;
    // SetFileInformationByHandle with FileDispositionInfo: the file goes
    // as its handle closes, whatever the folder allows by name.
    virtual quint32 removeOpen(Handle handle) = 0;
    // CloseHandle: the handle is gone either way; a failure means the
    // data may not be on the disk.
    virtual quint32 close(Handle handle) = 0;
    // GetFileAttributesW; false when it finds nothing at the path.
    virtual bool attributes(const QString &path, quint32 *attributes) = 0;
    virtual quint32 setAttributes(const QString &path, quint32 attributes) = 0;
    // Opens the file for DELETE, sharing everything, and closes it again:
    // whether it could be taken away now, as replacing it does.
    virtual quint32 openForDelete(const QString &path) = 0;
    // ReplaceFileW with the backup name given, ignoring merge errors.
    virtual quint32 replace(const QString &replaced, const QString &replacement, const QString &backup) = 0;
    // MoveFileExW, writing through; over a file that is there only when
    // replaceExisting is set (MOVEFILE_REPLACE_EXISTING).
    virtual quint32 move(const QString &from, const QString &to, bool replaceExisting) = 0;
    // For a path that is a reparse point: the full path of the file it
    // leads to when it is a symbolic link (GetFinalPathNameByHandleW),
    // empty when it is another kind.
    virtual quint32 linkTarget(const QString &path, QString *target) = 0;
    // DeleteFileW.
    virtual quint32 remove(const QString &path) = 0;
    // Sleep.
    virtual void pause(int ms) = 0;
};

// Creates the new file beside the path, "NAME.XXXXXX", and writes it through
// the one handle that created it, so that no program that opens it
// meanwhile (a sync client, an indexer) can refuse the editor its own file.
// shownPath is the path as the user gave it, for the messages; callPath the
// same in the form the calls take. Null, with the reason, when no file
// can be created.
std::unique_ptr<filereplace::FileBeside> createBeside(Files &files, const QString &shownPath,
                                                       const QString &callPath, filereplace::Failure *failure);

// Puts newFile (size bytes, on the disk and closed) in place of path.
// Returns what failed, Reason::None once the file is in place.
filereplace::Failure putInPlace(Files &files, const QString &newFile, const QString &path, qint64 size,
                                const filereplace::Waiting &waiting = {});

// The long form of a full path, as Qt's file engine gives it to its own
// calls: C:\dir\file becomes \\?\C:\dir\file and \\server\share\file
// becomes \\?\UNC\server\share\file. Past MAX_PATH characters the calls
// take no other. A path already in that form or a device's (\\.\), and one
// that is not full, only get Windows' separators.
QString longPathForm(const QString &fullPath);

} // namespace windowsreplace

#endif
