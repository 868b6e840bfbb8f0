// Putting a saved file in place on Linux and other Unix systems: QSaveFile,
// which writes an unnamed file where the filesystem has them, gives it the
// old file's mode and writes through a symbolic link to its target. Its
// commit() syncs the file to the disk before renaming it into place.
#include "platform/filereplace.h"

#include <QSaveFile>

namespace filereplace {

namespace {

Failure failed(Step step, const QFileDevice &file)
{
    Failure failure;
    failure.step = step;
    failure.reason = Reason::System;
    failure.systemMessage = file.errorString();
    return failure;
}

class SavedFile : public FileBeside
{
public:
    explicit SavedFile(const QString &path)
        : file(path)
    {
    }

    bool open(Failure *failure)
    {
        // Unbuffered: QSaveFile::commit() does not notice when flushing its
        // buffer fails, and would put a short file in place of the old one.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        *failure = failed(Step::Open, file);
        return false;
    }

    bool write(const char *data, qint64 size, Failure *failure) override
    {
        // A full disk takes what fits and cuts the write short without an
        // error; only writing the rest gives the reason to show.
        for (qint64 written = 0; written < size;) {
            const qint64 count = file.write(data + written, size - written);
            if (count <= 0) {
                *failure = failed(Step::Write, file);
                return false;
            }
            written += count;
        }
        return true;
    }

    bool putInPlace(const Progress &, Failure *failure) override
    {
        if (file.commit())
            return true;
        *failure = failed(Step::Write, file);
        return false;
    }

private:
    QSaveFile file;
};

} // namespace

std::unique_ptr<FileBeside> openBeside(const QString &path, Failure *failure)
{
    auto file = std::make_unique<SavedFile>(path);
    if (!file->open(failure))
        return nullptr;
    return file;
}

} // namespace filereplace
