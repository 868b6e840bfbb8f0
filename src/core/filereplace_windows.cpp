// Putting a saved file in place on Windows. A file that is there is replaced
// with ReplaceFileW, which keeps what Windows keeps per file and a rename
// would drop: its permissions (ACL), attributes such as hidden, its creation
// time and alternate data streams such as the mark of a download. A new
// file is renamed into place. The reasons are the editor's own, in Chinese,
// and say what the user can do.
#include "filereplace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <windows.h>

namespace filereplace {

namespace {

// A refusal that may pass: antivirus, the search indexer and cloud-sync
// clients open a new file for a moment. Tried again for about a second.
constexpr int kAttempts = 20;
constexpr DWORD kPauseMs = 50;

bool mayPass(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED
        || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

QString reason(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return QStringLiteral("文件正被其他程序打开，例如 Excel；请关闭它后再保存");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("没有写入权限，或文件是只读的");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("磁盘空间不足");
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("文件夹不存在");
    default:
        return QStringLiteral("系统错误代码 %1").arg(error);
    }
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Whether the file can be taken away now, as replacing it does. Asked
// first, because ReplaceFileW may leave a temporary file of its own beside
// it when it fails on a file held open (wine's always does).
DWORD takeable(const std::wstring &path)
{
    const HANDLE handle = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
}

// The new file, named NAME.XXXXXX beside the path, and removed when it goes
// unless it was put in place. (A QTemporaryFile keeps its handle open after
// close(), which would refuse the replacement.)
class FileBeside : public QFile
{
public:
    using QFile::QFile;
    ~FileBeside() override
    {
        if (!placed) {
            close();
            remove();
        }
    }
    bool placed = false;
};

} // namespace

std::unique_ptr<QFileDevice> openBeside(const QString &path, QString *error)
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
        const QFileInfo folder(QFileInfo(path).absolutePath());
        *error = QStringLiteral("无法写入文件：%1（%2）")
                     .arg(path, folder.isDir() ? QStringLiteral("无法在该文件夹中新建文件") : reason(ERROR_PATH_NOT_FOUND));
        return nullptr;
    }
    return file;
}

bool putInPlace(QFileDevice &file, const QString &path, QString *error)
{
    auto &written = static_cast<FileBeside &>(file);
    const std::wstring from = native(written.fileName());
    const std::wstring to = native(path);
    // Closed, so that the last of its buffer is written and nothing holds it.
    written.close();
    if (written.error() != QFileDevice::NoError) {
        *error = QStringLiteral("写入文件出错：%1（%2）").arg(path, reason(ERROR_DISK_FULL));
        return false;
    }
    DWORD failure = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const DWORD attributes = GetFileAttributesW(to.c_str());
        const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
        failure = replacing ? takeable(to) : DWORD(ERROR_SUCCESS);
        if (failure == ERROR_SUCCESS) {
            const BOOL placed = replacing
                ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            if (placed) {
                written.placed = true;
                // ReplaceFileW carries the attributes over; wine's does not.
                if (replacing && GetFileAttributesW(to.c_str()) != attributes)
                    SetFileAttributesW(to.c_str(), attributes);
                return true;
            }
            failure = GetLastError();
        }
        // The old file has gone and the new one still has its own name: the
        // next attempt renames it into place.
        if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            continue;
        if (!mayPass(failure))
            break;
        Sleep(kPauseMs);
    }
    *error = QStringLiteral("无法保存文件：%1（%2）").arg(path, reason(failure));
    return false;
}

} // namespace filereplace
