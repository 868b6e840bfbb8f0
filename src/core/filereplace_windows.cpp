// Putting a saved file in place on Windows. A file that is there is replaced
// with ReplaceFileW, which keeps what Windows keeps per file and a rename
// would drop: its permissions (ACL), attributes such as hidden, its creation
// time and alternate data streams such as the mark of a download. A new
// file is renamed into place. What to do when is windowsreplace's; here
// are the calls themselves.
#include "filereplace.h"

#include "windowsreplace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <windows.h>

static_assert(windowsreplace::kSharingViolation == ERROR_SHARING_VIOLATION
                  && windowsreplace::kLockViolation == ERROR_LOCK_VIOLATION
                  && windowsreplace::kAccessDenied == ERROR_ACCESS_DENIED
                  && windowsreplace::kFileNotFound == ERROR_FILE_NOT_FOUND
                  && windowsreplace::kPathNotFound == ERROR_PATH_NOT_FOUND
                  && windowsreplace::kDiskFull == ERROR_DISK_FULL
                  && windowsreplace::kHandleDiskFull == ERROR_HANDLE_DISK_FULL
                  && windowsreplace::kFileExists == ERROR_FILE_EXISTS
                  && windowsreplace::kAlreadyExists == ERROR_ALREADY_EXISTS
                  && windowsreplace::kUnableToRemoveReplaced == ERROR_UNABLE_TO_REMOVE_REPLACED
                  && windowsreplace::kUnableToMoveReplacement == ERROR_UNABLE_TO_MOVE_REPLACEMENT
                  && windowsreplace::kUnableToMoveReplacement2 == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
                  && windowsreplace::kDirectoryAttribute == FILE_ATTRIBUTE_DIRECTORY,
              "the codes windowsreplace tells apart are Windows' own");

namespace filereplace {

namespace {

const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

quint32 lastError(BOOL done)
{
    return done ? ERROR_SUCCESS : GetLastError();
}

// The name the calls get: full, and in the long form, as Qt's file engine
// gives its own calls (QFSFileEnginePrivate::longFileName), so that a path
// Qt wrote the new file at is never too long to put in place.
QString callName(const QString &path)
{
    const QString given = QDir::toNativeSeparators(path);
    if (given.startsWith(QLatin1String("\\\\.\\")))
        return given;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(wide(given), DWORD(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide(given), DWORD(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size())
        return windowsreplace::longPathForm(given);
    full.resize(length);
    QString result = QString::fromStdWString(full);
    // GetFullPathNameW drops a trailing blank; Qt puts it back, so that such
    // a name stays the invalid one it is.
    if (given.endsWith(QLatin1Char(' ')))
        result += QLatin1Char(' ');
    return windowsreplace::longPathForm(result);
}

class WindowsFiles : public windowsreplace::Files
{
public:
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
    quint32 openForDelete(const QString &path) override
    {
        const HANDLE handle = CreateFileW(wide(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(handle);
        return ERROR_SUCCESS;
    }
    quint32 flush(const QString &path) override
    {
        // FlushFileBuffers writes out what is cached for the file, whichever
        // handle wrote it.
        const HANDLE handle = CreateFileW(wide(path), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError();
        const quint32 error = lastError(FlushFileBuffers(handle));
        CloseHandle(handle);
        return error;
    }
    quint32 replace(const QString &replaced, const QString &replacement) override
    {
        return lastError(ReplaceFileW(wide(replaced), wide(replacement), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                      nullptr, nullptr));
    }
    quint32 move(const QString &from, const QString &to) override
    {
        return lastError(MoveFileExW(wide(from), wide(to), MOVEFILE_WRITE_THROUGH));
    }
    quint32 remove(const QString &path) override { return lastError(DeleteFileW(wide(path))); }
    void pause(int ms) override { Sleep(DWORD(ms)); }
};

// The new file, named NAME.XXXXXX beside the path, and removed when it goes
// unless it was handed over to be put in place. (A QTemporaryFile keeps its
// handle open after close(), which would refuse the replacement.)
class FileBeside : public QFile
{
public:
    using QFile::QFile;
    ~FileBeside() override
    {
        if (!handedOver && !fileName().isEmpty()) {
            close();
            remove();
        }
    }
    bool handedOver = false;
};

} // namespace

std::unique_ptr<QFileDevice> openBeside(const QString &path, Failure *failure)
{
    QString name;
    {
        QTemporaryFile reserved(path + QStringLiteral(".XXXXXX"));
        reserved.setAutoRemove(false);
        if (reserved.open())
            name = reserved.fileName();
    }
    auto file = std::make_unique<FileBeside>(name);
    if (name.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        failure->step = Step::Open;
        failure->reason = QFileInfo(QFileInfo(path).absolutePath()).isDir() ? Reason::CannotCreate : Reason::NoFolder;
        return nullptr;
    }
    return file;
}

bool putInPlace(QFileDevice &file, const QString &path, const Progress &progress, Failure *failure)
{
    auto &written = static_cast<FileBeside &>(file);
    const qint64 size = written.size();
    // Closed, so that the last of its buffer is written and nothing holds it.
    written.close();
    if (written.error() != QFileDevice::NoError) {
        failure->step = Step::Write;
        failure->reason = Reason::DiskFull;
        return false;
    }
    // From here the steps remove the new file, or keep it when it is all
    // that is left.
    written.handedOver = true;
    WindowsFiles files;
    *failure = windowsreplace::putInPlace(files, callName(written.fileName()), callName(path), size, progress);
    if (!failure->keptAs.isEmpty())
        failure->keptAs = written.fileName();
    return !failure->failed();
}

} // namespace filereplace
