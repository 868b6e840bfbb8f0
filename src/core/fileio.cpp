#include "fileio.h"

#include "filereplace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace fileio {

namespace {

// Read and written between two progress reports.
constexpr qint64 kBlockBytes = qint64(4) << 20;

} // namespace

ReadResult readWholeFile(const QString &path, const Progress &progress)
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
        // The path goes in last, so that a "%2" within it is not taken for a placeholder.
        result.error = QStringLiteral("文件过大（超过 %1 字节），无法导入：%2").arg(kMaxReadSize).arg(path);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("无法打开文件：%1（%2）").arg(path, file.errorString());
        return result;
    }
    // Read in blocks, with a report after each, so that a slow disk holds
    // nothing up for long. A file that tells no size (as some of /proc)
    // is read as a whole.
    const qint64 size = std::min(file.size(), kMaxReadSize);
    if (size == 0) {
        result.bytes = file.readAll();
    } else {
        QByteArray &bytes = result.bytes;
        // The min above also covers a file that grew since the size check, so the cast to int
        // cannot overflow.
        bytes.resize(int(size));
        qint64 done = 0;
        while (done < size) {
            const qint64 got = file.read(bytes.data() + done, std::min(size - done, kBlockBytes));
            // 0 means the file became shorter than its size said, negative means an error. Both
            // end the loop; file.error() below tells them apart.
            if (got <= 0)
                break;
            done += got;
            if (progress)
                progress(done, size);
        }
        bytes.resize(int(done));
    }
    // A partly read file is dropped, so bytes never come with an error.
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("读取文件出错：%1（%2）").arg(path, file.errorString());
        result.bytes.clear();
    }
    return result;
}

NewFile::NewFile(const QString &path)
    : path(path)
{
    file = filereplace::openBeside(path, &error_);
}

// Defined here because the header only declares QFileDevice, and unique_ptr needs the full type to
// delete it.
NewFile::~NewFile() = default;

bool NewFile::write(const char *data, qint64 size)
{
    // A full disk takes what fits and cuts the write short without an error;
    // only writing the rest gives the reason to show.
    qint64 written = 0;
    while (error_.isEmpty() && written < size) {
        const qint64 count = file->write(data + written, size - written);
        if (count <= 0)
            error_ = QStringLiteral("写入文件出错：%1（%2）").arg(path, file->errorString());
        else
            written += count;
    }
    return error_.isEmpty();
}

bool NewFile::commit()
{
    if (error_.isEmpty())
        filereplace::putInPlace(*file, path, &error_);
    return error_.isEmpty();
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, const Progress &progress)
{
    NewFile file(path);
    for (qint64 written = 0; written < bytes.size() && file.error().isEmpty();) {
        const qint64 count = std::min(bytes.size() - written, kBlockBytes);
        file.write(bytes.constData() + written, count);
        written += count;
        if (progress)
            progress(written, bytes.size());
    }
    file.commit();
    return file.error();
}

} // namespace fileio
