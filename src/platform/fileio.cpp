#include "platform/fileio.h"

#include "platform/filereplace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace fileio {

namespace {

using Reason = ReadFailure::Reason;

std::unique_ptr<QIODevice> openFile(const QString &path, QString *systemMessage)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *systemMessage = file->errorString();
        return nullptr;
    }
    return file;
}

ReadFailure failed(Reason reason, const QString &systemMessage = QString())
{
    ReadFailure failure;
    failure.reason = reason;
    failure.systemMessage = systemMessage;
    return failure;
}

// Fails unless every byte of `size` was read and no more.
ReadFailure readAll(QIODevice &file, qint64 size, const ReadOptions &options, const Progress &report,
                    csvformat::FileBytes *pieces)
{
    csvformat::PieceCutter cutter(size, options.pieceBytes);
    qint64 done = 0;
    for (;;) {
        qsizetype room = 0;
        char *into = cutter.room(&room);
        // A file of a known size is then asked for one byte more, which it should not have.
        qint64 wanted = std::min<qint64>(room, options.blockBytes);
        if (size > 0)
            wanted = std::min<qint64>(wanted, std::max<qint64>(1, size - done));
        const qint64 got = file.read(into, wanted);
        if (got < 0)
            return failed(Reason::ReadError, file.errorString());
        if (got == 0)
            break;
        done += got;
        if (size > 0 && done > size)
            return failed(Reason::Changed);
        if (!cutter.add(qsizetype(got)))
            return failed(Reason::LineTooLong);
        if (report)
            report(done, size);
    }
    if (size > 0 && done < size)
        return failed(Reason::Changed);
    if (!cutter.finish(pieces))
        return failed(Reason::LineTooLong);
    return {};
}

// Runs the call, turning running out of memory into a failure.
void guarded(ReadFailure *failure, const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::bad_alloc &) {
        *failure = failed(Reason::OutOfMemory);
    }
}

} // namespace

ReadResult readFile(const QString &path, const std::function<bool(qint64 size)> &sizeRefused, const Progress &progress,
                    const ReadOptions &options)
{
    // Theirs to keep, should the wait for one of them be given up (DiskThread).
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
        ReadFailure &failure = read->result.failure;
        guarded(&failure, [&] {
            const QFileInfo info(read->path);
            if (!info.exists()) {
                failure = failed(Reason::NotFound);
                return;
            }
            if (!info.isFile()) {
                failure = failed(Reason::NotAFile);
                return;
            }
            read->size = info.size();
            QString systemMessage;
            read->file = read->options.open ? read->options.open(read->path, &systemMessage)
                                            : openFile(read->path, &systemMessage);
            if (!read->file)
                failure = failed(Reason::CannotOpen, systemMessage);
        });
    });
    if (!read->result.failure.failed() && sizeRefused && sizeRefused(read->size))
        read->result.failure = failed(Reason::SizeRefused);
    if (!read->result.failure.failed()) {
        thread.run([read, report] {
            guarded(&read->result.failure, [&] {
                read->result.failure = readAll(*read->file, read->size, read->options, report, &read->result.pieces);
            });
        });
    }
    // Closing may wait on a share too; so may freeing what a failed read left.
    thread.run([read] {
        read->file.reset();
        if (read->result.failure.failed())
            csvformat::FileBytes().swap(read->result.pieces);
    });
    return std::move(read->result);
}

NewFile::NewFile(const QString &path, const filereplace::Waiting &waiting, const NewFileOptions &options)
    : state(std::make_shared<State>())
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
    const NewFileOptions::Opener open = options.open ? options.open : NewFileOptions::Opener(filereplace::openBeside);
    thread.run([state = state, path, open] {
        state->attempt(filereplace::Step::Open, [&](filereplace::Failure *failure) {
            state->file = open(path, failure);
            return state->file != nullptr;
        });
    });
}

NewFile::~NewFile()
{
    // Removing the file may wait too; with no memory left to hand it over, it is
    // done here, and once the caller gave up, by the call still running.
    try {
        thread.run([state = state] { state->file.reset(); });
    } catch (...) {
    }
    if (!thread.gaveUp())
        state->file.reset();
}

filereplace::Failure NewFile::failure() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->failure;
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
    // Nothing may leave the file's thread: running out of memory is a failure.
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
    // The caller encodes the next piece meanwhile, waiting only while more than two are queued.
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
        state->attempt(filereplace::Step::Write,
                       [&](filereplace::Failure *failure) { return state->file->flush(failure); });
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
