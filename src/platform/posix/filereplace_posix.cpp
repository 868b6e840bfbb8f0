// Saving on Linux and other Unix systems (README.md, "Using it"). Not QSaveFile,
// whose commit ignores the results of the sync and the close.
#include "platform/filereplace.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filereplace {

namespace {

Failure failed(Step step, int error, Reason reason = Reason::System)
{
    Failure failure;
    failure.step = step;
    failure.reason = reason;
    failure.systemCode = quint32(error);
    failure.systemMessage = qt_error_string(error);
    return failure;
}

// The file the path names, its symbolic links followed.
QString throughLinks(const QString &path)
{
    QString target = path;
    for (int links = 0; links < 40 && QFileInfo(target).isSymLink(); ++links)
        target = QFileInfo(target).symLinkTarget();
    return target;
}

QByteArray besideName(const QByteArray &target)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    return name;
}

class PosixFile : public FileBeside
{
public:
    ~PosixFile() override
    {
        if (fd >= 0)
            ::close(fd);
        if (!placed && !name.isEmpty())
            ::unlink(name.constData());
    }

    bool open(const QString &path, Failure *failure)
    {
        target = QFile::encodeName(throughLinks(path));
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
        struct stat old;
        const bool replacing = ::stat(target.constData(), &old) == 0;
        if (replacing && S_ISDIR(old.st_mode)) {
            *failure = failed(Step::Open, EISDIR, Reason::IsFolder);
            return false;
        }
        // The old file's mode, else a new file's (open applies the umask).
        const mode_t mode = replacing ? old.st_mode & 07777 : 0666;
        // Naming an unnamed file needs /proc, which a chroot may lack.
        if (::access("/proc/self/fd", X_OK) == 0)
            fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        else
            errno = EOPNOTSUPP;
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
                name = besideName(target);
                fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0)
                name.clear();
        }
        if (fd < 0) {
            *failure = failed(Step::Open, errno, errno == ENOENT ? Reason::NoFolder : Reason::System);
            return false;
        }
        if (replacing && ::fchmod(fd, mode) != 0) {
            *failure = failed(Step::Open, errno);
            return false;
        }
        return true;
    }

    bool write(const char *data, qint64 size, Failure *failure) override
    {
        // A full disk cuts a write short without an error; the next one tells.
        for (qint64 written = 0; written < size;) {
            const ssize_t count = ::write(fd, data + written, size_t(size - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                *failure = failed(Step::Write, count < 0 ? errno : ENOSPC);
                return false;
            }
            written += count;
        }
        return true;
    }

    bool flush(Failure *failure) override
    {
        // EINVAL, ENOSYS, ENOTSUP: the filesystem cannot sync, no data refused.
        if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            *failure = failed(Step::Write, errno, Reason::DataRefused);
            return false;
        }
        if (name.isEmpty() && !nameUnnamed(failure))
            return false;
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            *failure = failed(Step::Write, errno, Reason::DataRefused);
            return false;
        }
        return true;
    }

    bool putInPlace(const Waiting &, Failure *failure) override
    {
        if (::rename(name.constData(), target.constData()) != 0) {
            *failure = failed(Step::Place, errno);
            return false;
        }
        placed = true;
        return true;
    }

private:
    // Through /proc, which needs no privilege (linkat AT_EMPTY_PATH would).
    bool nameUnnamed(Failure *failure)
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = besideName(target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            if (errno != EEXIST)
                break;
        }
        *failure = failed(Step::Place, errno);
        name.clear();
        return false;
    }

    QByteArray target;
    QByteArray name; // the new file's, once it has one
    int fd = -1;
    bool placed = false;
};

} // namespace

std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure)
{
    auto file = std::make_unique<PosixFile>();
    if (!file->open(path, failure))
        return nullptr;
    return file;
}

} // namespace filereplace
