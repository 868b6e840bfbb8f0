// Putting a saved file in place on Linux and other Unix systems: QSaveFile,
// which writes an unnamed file where the filesystem has them, gives it the
// old file's mode and writes through a symbolic link to its target.
#include "filereplace.h"

#include <QSaveFile>

namespace filereplace {

std::unique_ptr<QFileDevice> openBeside(const QString &path, QString *error)
{
    auto file = std::make_unique<QSaveFile>(path);
    // Unbuffered: QSaveFile::commit() does not notice when flushing its
    // buffer fails, and would put a short file in place of the old one.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("无法写入文件：%1（%2）").arg(path, file->errorString());
        return nullptr;
    }
    return file;
}

bool putInPlace(QFileDevice &file, const QString &path, QString *error)
{
    auto &saveFile = static_cast<QSaveFile &>(file);
    if (saveFile.commit())
        return true;
    *error = QStringLiteral("写入文件出错：%1（%2）").arg(path, saveFile.errorString());
    return false;
}

} // namespace filereplace
