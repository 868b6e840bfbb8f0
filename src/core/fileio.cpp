#include "fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fileio {

ReadResult readWholeFile(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = QStringLiteral("文件不存在：%1").arg(path);
        return result;
    }
    if (!info.isFile()) {
        result.error = QStringLiteral("所选路径不是普通文件，无法导入：%1").arg(path);
        return result;
    }
    if (info.size() > kMaxReadSize) {
        result.error = QStringLiteral("文件过大（超过 %1 字节），无法导入：%2").arg(kMaxReadSize).arg(path);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("无法打开文件：%1（%2）").arg(path, file.errorString());
        return result;
    }
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("读取文件出错：%1（%2）").arg(path, file.errorString());
        result.bytes.clear();
    }
    return result;
}

QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: QSaveFile::commit() does not notice when flushing its
    // buffer fails, and would put a short file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QStringLiteral("无法写入文件：%1（%2）").arg(path, file.errorString());
    // A full disk takes what fits and cuts the write short without an error;
    // only writing the rest gives the reason to show.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            break;
        written += count;
    }
    if (written != bytes.size() || !file.commit())
        return QStringLiteral("写入文件出错：%1（%2）").arg(path, file.errorString());
    return QString();
}

} // namespace fileio
