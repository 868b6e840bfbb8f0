// The Windows file calls that windowsreplace decides between: ReplaceFileW keeps
// what a rename drops (ACL, attributes, creation time, alternate data streams).
#include "platform/filereplace.h"

#include "platform/windows/windowsreplace.h"

#include <QDir>

#include <algorithm>

#include <windows.h>

// FILE_ATTRIBUTE_PINNED and _UNPINNED are newer than mingw's headers.
static_assert(
    windowsreplace::kSharingViolation == ERROR_SHARING_VIOLATION
        && windowsreplace::kLockViolation == ERROR_LOCK_VIOLATION
        && windowsreplace::kAccessDenied == ERROR_ACCESS_DENIED && windowsreplace::kFileNotFound == ERROR_FILE_NOT_FOUND
        && windowsreplace::kPathNotFound == ERROR_PATH_NOT_FOUND && windowsreplace::kNotSupported == ERROR_NOT_SUPPORTED
        && windowsreplace::kInvalidParameter == ERROR_INVALID_PARAMETER && windowsreplace::kDiskFull == ERROR_DISK_FULL
        && windowsreplace::kHandleDiskFull == ERROR_HANDLE_DISK_FULL && windowsreplace::kFileExists == ERROR_FILE_EXISTS
        && windowsreplace::kAlreadyExists == ERROR_ALREADY_EXISTS
        && windowsreplace::kUnableToRemoveReplaced == ERROR_UNABLE_TO_REMOVE_REPLACED
        && windowsreplace::kUnableToMoveReplacement == ERROR_UNABLE_TO_MOVE_REPLACEMENT
        && windowsreplace::kUnableToMoveReplacement2 == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
        && windowsreplace::kUserMappedFile == ERROR_USER_MAPPED_FILE
        && windowsreplace::kReadOnlyAttribute == FILE_ATTRIBUTE_READONLY
        && windowsreplace::kHiddenAttribute == FILE_ATTRIBUTE_HIDDEN
        && windowsreplace::kSystemAttribute == FILE_ATTRIBUTE_SYSTEM
        && windowsreplace::kDirectoryAttribute == FILE_ATTRIBUTE_DIRECTORY
        && windowsreplace::kArchiveAttribute == FILE_ATTRIBUTE_ARCHIVE
        && windowsreplace::kNormalAttribute == FILE_ATTRIBUTE_NORMAL
        && windowsreplace::kTemporaryAttribute == FILE_ATTRIBUTE_TEMPORARY
        && windowsreplace::kReparsePointAttribute == FILE_ATTRIBUTE_REPARSE_POINT
        && windowsreplace::kOfflineAttribute == FILE_ATTRIBUTE_OFFLINE
        && windowsreplace::kNotContentIndexedAttribute == FILE_ATTRIBUTE_NOT_CONTENT_INDEXED
        && windowsreplace::kPinnedAttribute == 0x80000     // FILE_ATTRIBUTE_PINNED
        && windowsreplace::kUnpinnedAttribute == 0x100000, // FILE_ATTRIBUTE_UNPINNED
    "the codes windowsreplace tells apart are Windows' own");

namespace filereplace {

namespace {

// The pointer is into the string's own zero-terminated data, so it holds only while that QString
// lives unchanged. The cast works because wchar_t is 16 bits on Windows.
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

// Wrap the Windows call itself: another call in between could overwrite the code that GetLastError
// returns.
quint32 lastError(BOOL done)
{
    return done ? ERROR_SUCCESS : GetLastError();
}

// Full and in the long form, as QFSFileEnginePrivate::longFileName gives Qt's own
// calls, so that a path Qt wrote the new file at is never too long to put in place.
QString callName(const QString &path)
{
    const QString given = QDir::toNativeSeparators(path);
    // A device path goes to Windows as it is, neither completed nor put in the long form.
    if (given.startsWith(QLatin1String("\\\\.\\")))
        return given;
    std::wstring full(MAX_PATH, L'\0');
    // Returns the length without the terminating zero when the path fits, else the size needed
    // with it. A full path of 300 units gives 301, which is over 260; the buffer grows to 301 and
    // the second call returns 300.
    DWORD length = GetFullPathNameW(wide(given), DWORD(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide(given), DWORD(full.size()), &full[0], nullptr);
    }
    // Zero is a failure, and a length still too large means the full path grew between the calls,
    // as when the current directory changes. Either way the path goes on as given.
    if (length == 0 || length >= full.size())
        return windowsreplace::longPathForm(given);
    // Cuts off the unused zeros, which fromStdWString would otherwise carry into the name.
    full.resize(length);
    QString result = QString::fromStdWString(full);
    // GetFullPathNameW drops a trailing blank; Qt puts it back, so that such
    // a name stays the invalid one it is.
    if (given.endsWith(QLatin1Char(' ')))
        result += QLatin1Char(' ');
    return windowsreplace::longPathForm(result);
}

// Keeps no state between calls, so one instance serves them all. A handle from create belongs to
// the caller until close, and failures come back as Windows error codes, except in attributes.
class WindowsFiles : public windowsreplace::Files
{
public:
    quint32 create(const QString &path, windowsreplace::Handle *handle) override
    {
        // CREATE_NEW fails on an existing name, so no file is overwritten. DELETE access is what
        // removeOpen needs later; sharing only reads keeps others from writing, renaming or
        // deleting the file while it is open.
        const HANDLE created = CreateFileW(wide(path), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            return GetLastError();
        *handle = windowsreplace::Handle(created);
        return ERROR_SUCCESS;
    }
    quint32 write(windowsreplace::Handle handle, const char *data, qint64 size) override
    {
        // WriteFile takes at most a DWORD of bytes, and a full disk may take
        // fewer than asked without an error: the rest then tells why.
        constexpr qint64 kMostBytes = qint64(1) << 30;
        // Goes in pieces of at most 1 GiB: 2.5 GiB takes three calls, of 1, 1 and 0.5, if each is
        // taken whole. A size of zero succeeds without a call.
        while (size > 0) {
            DWORD count = 0;
            if (!WriteFile(HANDLE(handle), data, DWORD(std::min(size, kMostBytes)), &count, nullptr))
                return GetLastError();
            // Success with nothing taken would repeat this loop forever, so it counts as a full
            // disk.
            if (count == 0)
                return ERROR_DISK_FULL;
            // Moves on by what was taken, not by what was asked, so a short write resumes at the
            // right byte.
            data += count;
            size -= count;
        }
        return ERROR_SUCCESS;
    }
    // After write the bytes may still be in the system's cache; this waits until they are handed
    // to the device.
    quint32 flush(windowsreplace::Handle handle) override { return lastError(FlushFileBuffers(HANDLE(handle))); }
    // Only marks the file, which goes once its handles are closed, so close must still follow.
    // Working by handle, it hits the file that create made, whatever its path names by now.
    quint32 removeOpen(windowsreplace::Handle handle) override
    {
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        return lastError(
            SetFileInformationByHandle(HANDLE(handle), FileDispositionInfo, &disposition, sizeof disposition));
    }
    quint32 close(windowsreplace::Handle handle) override { return lastError(CloseHandle(HANDLE(handle))); }
    // On failure the output holds INVALID_FILE_ATTRIBUTES, in which every bit is set, so test the
    // result before any attribute.
    bool attributes(const QString &path, quint32 *attributes) override
    {
        const DWORD found = GetFileAttributesW(wide(path));
        *attributes = found;
        return found != INVALID_FILE_ATTRIBUTES;
    }
    quint32 setAttributes(const QString &path, quint32 attributes) override
    {
        return lastError(SetFileAttributesW(wide(path), attributes));
    }
    // A trial that deletes nothing: it opens the file with DELETE access and closes it at once, to
    // learn whether permissions and other programs' sharing modes allow that. The answer holds for
    // that moment only.
    quint32 openForDelete(const QString &path) override
    {
        const HANDLE handle = CreateFileW(wide(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(handle);
        return ERROR_SUCCESS;
    }
    quint32 replace(const QString &replaced, const QString &replacement, const QString &backup) override
    {
        // An empty backup name becomes null, and the old file is then not kept. The flag lets the
        // replacement succeed even where attributes or the ACL can't be carried over.
        return lastError(ReplaceFileW(wide(replaced), wide(replacement), backup.isEmpty() ? nullptr : wide(backup),
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
    }
    quint32 move(const QString &from, const QString &to, bool replaceExisting) override
    {
        // Write-through makes the call return only once the move is on disk. Without
        // replaceExisting an existing target is an error, and as copying isn't allowed, so is a
        // file's move to another volume.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
        return lastError(MoveFileExW(wide(from), wide(to), flags));
    }
    // Success with an empty target means the path is no symbolic link; a link whose file can't be
    // opened gives an error instead.
    quint32 linkTarget(const QString &path, QString *target) override
    {
        target->clear();
        constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // The reparse point itself, for its tag.
        HANDLE handle = CreateFileW(wide(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError();
        FILE_ATTRIBUTE_TAG_INFO tag = {};
        const BOOL tagged = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag);
        // Read before CloseHandle, which may change the last error.
        const DWORD tagError = tagged ? ERROR_SUCCESS : GetLastError();
        CloseHandle(handle);
        if (!tagged)
            return tagError;
        // Other reparse points, such as junctions, count as no link here.
        if (tag.ReparseTag != IO_REPARSE_TAG_SYMLINK)
            return ERROR_SUCCESS;
        // The file the link leads to, opened through it.
        handle = CreateFileW(wide(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError();
        std::wstring final(MAX_PATH, L'\0');
        DWORD length = GetFinalPathNameByHandleW(handle, &final[0], DWORD(final.size()), VOLUME_NAME_DOS);
        if (length >= final.size()) {
            final.resize(length);
            length = GetFinalPathNameByHandleW(handle, &final[0], DWORD(final.size()), VOLUME_NAME_DOS);
        }
        const DWORD finalError = length == 0 ? GetLastError() : ERROR_SUCCESS;
        CloseHandle(handle);
        if (length == 0)
            return finalError;
        // The file may have been renamed to something longer between the two calls; a cut name
        // must not pass for the target.
        if (length >= final.size())
            return ERROR_INSUFFICIENT_BUFFER;
        final.resize(length);
        *target = QString::fromStdWString(final);
        return ERROR_SUCCESS;
    }
    quint32 remove(const QString &path) override { return lastError(DeleteFileW(wide(path))); }
    void pause(int ms) override { Sleep(DWORD(ms)); }
};

} // namespace

std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure)
{
    // Lives until the program ends, so a reference to it outlasts any FileBeside returned.
    static WindowsFiles files;
    return windowsreplace::createBeside(files, path, callName(path), failure);
}

} // namespace filereplace
