// Putting a saved file in place on Linux and other Unix systems: QSaveFile,
// which writes an unnamed file where the filesystem has them, gives it the
// old file's mode and writes through a symbolic link to its target. Its
// commit() syncs the file to the disk before renaming it into place.
#include "filereplace.h"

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

} // namespace

std::unique_ptr<QFileDevice> openBeside(const QString &path, Failure *failure)
{
    auto file = std::make_unique<QSaveFile>(path);
    // Unbuffered: QSaveFile::commit() does not notice when flushing its
    // buffer fails, and would put a short file in place of the old one.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *failure = failed(Step::Open, *file);
        return nullptr;
    }
    return file;
}

bool putInPlace(QFileDevice &file, const QString &, const Progress &, Failure *failure)
{
    auto &saveFile = static_cast<QSaveFile &>(file);
    if (saveFile.commit())
        return true;
    *failure = failed(Step::Write, saveFile);
    return false;
}

} // namespace filereplace
