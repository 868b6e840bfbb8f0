#include "platform/fileio.h"

#include "platform/filereplace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace fileio {

namespace {

// Read between two progress reports.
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
        bytes.resize(int(size));
        qint64 done = 0;
        while (done < size) {
            const qint64 got = file.read(bytes.data() + done, std::min(size - done, kBlockBytes));
            if (got <= 0)
                break;
            done += got;
            if (progress)
                progress(done, size);
        }
        bytes.resize(int(done));
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("读取文件出错：%1（%2）").arg(path, file.errorString());
        result.bytes.clear();
    }
    return result;
}

QString failureNotice(const QString &path, const filereplace::Failure &failure)
{
    using filereplace::Reason;
    QString why;
    switch (failure.reason) {
    case Reason::None:
        return QString();
    case Reason::NoFolder:
        why = QStringLiteral("文件夹不存在");
        break;
    case Reason::CannotCreate:
        why = QStringLiteral("无法在该文件夹中新建文件");
        break;
    case Reason::IsFolder:
        why = QStringLiteral("所选路径是文件夹");
        break;
    case Reason::DiskFull:
        why = QStringLiteral("磁盘空间不足");
        break;
    case Reason::NoPermission:
        why = QStringLiteral("没有写入权限，或文件是只读的");
        break;
    case Reason::ReadOnly:
        why = QStringLiteral("文件是只读的；请在其属性中取消“只读”后再保存");
        break;
    case Reason::OldFileHeld:
        why = QStringLiteral("文件正被其他程序打开，例如 Excel；请关闭它后再保存");
        break;
    case Reason::NewFileHeld:
        why = QStringLiteral("刚写好的新文件一直被其他程序占用，例如杀毒软件或同步程序；请稍后再保存");
        break;
    case Reason::System:
        why = failure.systemMessage.isEmpty() ? QStringLiteral("系统错误代码 %1").arg(failure.systemCode)
                                              : failure.systemMessage;
        break;
    }
    QString notice;
    switch (failure.step) {
    case filereplace::Step::Open:
        notice = QStringLiteral("无法写入文件：%1（%2）");
        break;
    case filereplace::Step::Write:
        notice = QStringLiteral("写入文件出错：%1（%2）");
        break;
    case filereplace::Step::Place:
        notice = QStringLiteral("无法保存文件：%1（%2）");
        break;
    }
    notice = notice.arg(path, why);
    if (!failure.keptAs.isEmpty()) {
        notice += QStringLiteral("。原文件已不在该位置；表格已完整保存在 %1，请把它改名为 %2")
                      .arg(failure.keptAs, QFileInfo(path).fileName());
    }
    if (!failure.leftBehind.isEmpty()) {
        notice += QStringLiteral("。临时文件 %1 仍被其他程序占用，未能删除，可在稍后自行删除")
                      .arg(failure.leftBehind);
    }
    return notice;
}

NewFile::NewFile(const QString &path, const Progress &waiting)
    : NewFile(path, waiting, filereplace::openBeside)
{
}

NewFile::NewFile(const QString &path, const Progress &waiting, const Opener &open)
    : path(path)
    , thread(waiting)
{
    thread.run([this, open] {
        attempt(filereplace::Step::Open, [&](filereplace::Failure *failure) {
            file = open(this->path, failure);
            return file != nullptr;
        });
    });
}

NewFile::~NewFile()
{
    // Removing a file that was not put in place may wait too. A NewFile
    // can end because memory ran out, and with too little left to hand the
    // removal over, it is done here.
    try {
        thread.run([this] { file.reset(); });
    } catch (const std::bad_alloc &) {
    }
}

QString NewFile::error() const
{
    std::lock_guard<std::mutex> lock(errorMutex);
    return error_;
}

void NewFile::fail(const filereplace::Failure &failure)
{
    QString notice = failureNotice(path, failure);
    std::lock_guard<std::mutex> lock(errorMutex);
    if (error_.isEmpty())
        error_ = notice;
}

void NewFile::attempt(filereplace::Step step, const std::function<bool(filereplace::Failure *)> &call)
{
    if (!error().isEmpty())
        return;
    filereplace::Failure failure;
    // Nothing may leave the file's thread: running out of memory there is
    // a failure like any other.
    try {
        if (call(&failure))
            return;
    } catch (const std::bad_alloc &) {
        failure = {};
        failure.step = step;
        failure.reason = filereplace::Reason::System;
        failure.systemMessage = QStringLiteral("内存不足");
    }
    fail(failure);
}

bool NewFile::write(const QByteArray &bytes)
{
    // The caller goes on encoding the next piece while this one is written;
    // it waits only while more than two are still to be written.
    constexpr int kPiecesAhead = 2;
    if (!error().isEmpty())
        return false;
    thread.run(
        [this, bytes] {
            attempt(filereplace::Step::Write, [&](filereplace::Failure *failure) {
                return file->write(bytes.constData(), bytes.size(), failure);
            });
        },
        kPiecesAhead);
    return error().isEmpty();
}

bool NewFile::allWritten()
{
    thread.run([] {});
    return error().isEmpty();
}

bool NewFile::commit()
{
    const Progress progress = thread.reporter();
    thread.run([this, progress] {
        attempt(filereplace::Step::Place,
                [&](filereplace::Failure *failure) { return file->putInPlace(progress, failure); });
    });
    return error().isEmpty();
}

} // namespace fileio
