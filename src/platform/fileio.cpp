#include "platform/fileio.h"

#include "platform/filereplace.h"
#include "platform/systemmessage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace fileio {

namespace {

std::unique_ptr<QIODevice> openFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("无法打开文件：%1（%2）").arg(path, file->errorString());
        return nullptr;
    }
    return file;
}

// Reads the device to its end into the pieces; the error to show, empty
// when every byte of `size` was read and no more.
QString readAll(QIODevice &file, const QString &path, qint64 size, const ReadOptions &options,
                const Progress &report, csvformat::FileBytes *pieces)
{
    csvformat::PieceCutter cutter(size, options.pieceBytes);
    const QString changed = QStringLiteral("文件在导入时被其他程序改动了，无法导入：%1").arg(path);
    qint64 done = 0;
    for (;;) {
        qsizetype room = 0;
        char *into = cutter.room(&room);
        // A file of a known size is read to that size and then asked for
        // one byte more, which it should not have.
        qint64 wanted = std::min<qint64>(room, options.blockBytes);
        if (size > 0)
            wanted = std::min<qint64>(wanted, std::max<qint64>(1, size - done));
        const qint64 got = file.read(into, wanted);
        if (got < 0)
            return QStringLiteral("读取文件出错：%1（%2）").arg(path, file.errorString());
        if (got == 0)
            break;
        done += got;
        if (size > 0 && done > size)
            return changed;
        if (!cutter.add(qsizetype(got)))
            return QStringLiteral("文件中有一行超过 %1 字节，无法导入：%2").arg(csvformat::kMaxLineBytes).arg(path);
        if (report)
            report(done, size);
    }
    if (size > 0 && done < size)
        return changed;
    if (!cutter.finish(pieces))
        return QStringLiteral("文件中有一行超过 %1 字节，无法导入：%2").arg(csvformat::kMaxLineBytes).arg(path);
    return QString();
}

// Runs the call, turning running out of memory into the error it sets.
void guarded(QString *error, const QString &path, const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("内存不足，无法导入：%1").arg(path);
    }
}

} // namespace

ReadResult readFile(const QString &path, const std::function<QString(qint64 size)> &sizeRefusal,
                    const Progress &progress, const ReadOptions &options)
{
    // What the calls on the disk thread use is theirs to keep, should the
    // wait for one of them be given up (DiskThread).
    struct Read {
        QString path;
        ReadOptions options;
        std::unique_ptr<QIODevice> file;
        qint64 size = 0;
        ReadResult result;
    };
    const auto read = std::make_shared<Read>();
    read->path = path;
    read->options = options;
    DiskThread thread(progress);
    const Progress report = thread.reporter();
    thread.run([read] {
        guarded(&read->result.error, read->path, [&] {
            const QFileInfo info(read->path);
            if (!info.exists()) {
                read->result.error = QStringLiteral("文件不存在：%1").arg(read->path);
                return;
            }
            if (!info.isFile()) {
                read->result.error = QStringLiteral("所选路径不是普通文件，无法导入：%1").arg(read->path);
                return;
            }
            read->size = info.size();
            read->file = read->options.open ? read->options.open(read->path, &read->result.error)
                                            : openFile(read->path, &read->result.error);
        });
    });
    if (read->result.error.isEmpty() && sizeRefusal)
        read->result.error = sizeRefusal(read->size);
    if (read->result.error.isEmpty()) {
        thread.run([read, report] {
            guarded(&read->result.error, read->path, [&] {
                read->result.error =
                    readAll(*read->file, read->path, read->size, read->options, report, &read->result.pieces);
            });
        });
    }
    // Closing may wait on a share too; so may freeing what a failed read
    // left.
    thread.run([read] {
        read->file.reset();
        if (!read->result.error.isEmpty())
            csvformat::FileBytes().swap(read->result.pieces);
    });
    return std::move(read->result);
}

namespace {

// What the system said; else its words for the code, with the code, which
// is what a search or a support desk goes by.
QString systemText(const filereplace::Failure &failure)
{
    if (!failure.systemMessage.isEmpty())
        return failure.systemMessage;
    const QString code = QStringLiteral("系统错误代码 %1").arg(failure.systemCode);
    const QString words = systemmessage::text(failure.systemCode);
    return words.isEmpty() ? code : words + QStringLiteral("，") + code;
}

} // namespace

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
    case Reason::OutOfMemory:
        why = QStringLiteral("内存不足");
        break;
    case Reason::DataRefused:
        why = QStringLiteral("磁盘或网络共享没有接受写入的数据：%1").arg(systemText(failure));
        break;
    case Reason::System:
        why = systemText(failure);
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
    if (!failure.oldKeptAs.isEmpty())
        notice += QStringLiteral("。原文件已不在该位置，已改名为 %1").arg(failure.oldKeptAs);
    else if (!failure.keptAs.isEmpty())
        notice += QStringLiteral("。原文件已不在该位置");
    if (!failure.keptAs.isEmpty()) {
        notice += QStringLiteral("；表格已完整保存在 %1，请把它改名为 %2")
                      .arg(failure.keptAs, QFileInfo(path).fileName());
    }
    if (!failure.leftBehind.isEmpty()) {
        notice += QStringLiteral("。临时文件 %1 仍被其他程序占用，未能删除，可在稍后自行删除")
                      .arg(failure.leftBehind);
    }
    return notice;
}

NewFile::NewFile(const QString &path, const filereplace::Waiting &waiting)
    : NewFile(path, waiting, filereplace::openBeside)
{
}

NewFile::NewFile(const QString &path, const filereplace::Waiting &waiting, const Opener &open)
    : path(path)
    , state(std::make_shared<State>())
    , thread([state = state, waiting](qint64 done, qint64 total) {
        if (!waiting)
            return;
        filereplace::Reason heldBy;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            heldBy = state->heldBy;
        }
        waiting(heldBy, done, total);
    })
{
    thread.run([state = state, path, open] {
        state->attempt(filereplace::Step::Open, [&](filereplace::Failure *failure) {
            state->file = open(path, failure);
            return state->file != nullptr;
        });
    });
}

NewFile::~NewFile()
{
    // Removing a file that was not put in place may wait too. A NewFile
    // can end because memory ran out, and with too little left to hand the
    // removal over, it is done here; once the caller gave up waiting, the
    // call still running removes it.
    try {
        thread.run([state = state] { state->file.reset(); });
    } catch (...) {
    }
    if (!thread.gaveUp())
        state->file.reset();
}

QString NewFile::error() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->failure.failed() ? failureNotice(path, state->failure) : QString();
}

bool NewFile::State::failed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failure.failed();
}

void NewFile::State::attempt(filereplace::Step step, const std::function<bool(filereplace::Failure *)> &call)
{
    if (failed())
        return;
    filereplace::Failure failed;
    // Nothing may leave the file's thread: running out of memory there is
    // a failure like any other. The notice is worded on the caller's
    // thread (error()), so that this path makes no string of its own.
    try {
        if (call(&failed))
            return;
    } catch (const std::bad_alloc &) {
        failed = filereplace::Failure();
        failed.step = step;
        failed.reason = filereplace::Reason::OutOfMemory;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure.failed())
        failure = failed;
}

bool NewFile::write(const QByteArray &bytes)
{
    // The caller goes on encoding the next piece while this one is written;
    // it waits only while more than two are still to be written.
    constexpr int kPiecesAhead = 2;
    if (state->failed())
        return false;
    thread.run(
        [state = state, bytes] {
            state->attempt(filereplace::Step::Write, [&](filereplace::Failure *failure) {
                return state->file->write(bytes.constData(), bytes.size(), failure);
            });
        },
        kPiecesAhead);
    return !state->failed();
}

bool NewFile::allWritten()
{
    thread.run([] {});
    return !state->failed();
}

bool NewFile::commit()
{
    // Two calls: a flush that never returns leaves the second, which puts
    // the file in place, unmade.
    thread.run([state = state] {
        state->attempt(filereplace::Step::Write, [&](filereplace::Failure *failure) { return state->file->flush(failure); });
    });
    const Progress reporter = thread.reporter();
    thread.run([state = state, reporter] {
        const auto setHeldBy = [&](filereplace::Reason heldBy) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->heldBy = heldBy;
        };
        const filereplace::Waiting waiting = [&](filereplace::Reason heldBy, qint64 waitedMs, qint64 longestMs) {
            setHeldBy(heldBy);
            reporter(waitedMs, longestMs);
        };
        state->attempt(filereplace::Step::Place,
                       [&](filereplace::Failure *failure) { return state->file->putInPlace(waiting, failure); });
        setHeldBy(filereplace::Reason::None);
    });
    return !state->failed() && !thread.gaveUp();
}

} // namespace fileio
