#include "platform/consoleout.h"

#include "platform/standardstream.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <exception>
#include <new>
#include <thread>
#include <utility>

namespace consoleout {

namespace {

// UTF-16 units: some 64 KB of output, Chinese or ASCII.
constexpr int kPieceUnits = 32 * 1024;
// UTF-16 units, 128 MB.
constexpr qint64 kMaxWaitingUnits = qint64(64) * 1024 * 1024;

int batchDepth = 0;
QString pending;

// Shared with the writing thread. Never destroyed: that thread may be blocked
// in a write at exit, and must not meet a destroyed lock.
struct Delivery {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable progressed;
    std::deque<QString> pieces;
    qint64 waitingUnits = 0;
    qint64 written = 0; // pieces, to tell a reader that reads from one that does not
    bool writing = false;
    // No thread could be started: each piece is written at once.
    bool direct = false;
};

void writeQueued(Delivery *delivery)
{
    std::unique_lock<std::mutex> lock(delivery->mutex);
    for (;;) {
        delivery->queued.wait(lock, [delivery] { return !delivery->pieces.empty(); });
        QString piece = std::move(delivery->pieces.front());
        delivery->pieces.pop_front();
        delivery->writing = true;
        lock.unlock();
        try {
            writeStandardStream(StandardStream::Output, piece);
        } catch (const std::bad_alloc &) {
            // Its bytes did not fit in memory: the piece is dropped.
        }
        const qint64 units = piece.size();
        piece = QString();
        lock.lock();
        delivery->waitingUnits -= units;
        delivery->writing = false;
        ++delivery->written;
        delivery->progressed.notify_all();
    }
}

Delivery &delivery()
{
    static Delivery *const shared = [] {
        auto *created = new Delivery;
        try {
            std::thread(writeQueued, created).detach();
        } catch (const std::exception &) { // std::system_error, or std::bad_alloc for its state
            created->direct = true;
        }
        return created;
    }();
    return *shared;
}

void send(QString text)
{
    if (text.isEmpty())
        return;
    Delivery &out = delivery();
    if (out.direct) {
        writeStandardStream(StandardStream::Output, text);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(out.mutex);
        if (out.waitingUnits + text.size() > kMaxWaitingUnits)
            return;
        out.waitingUnits += text.size();
        out.pieces.push_back(std::move(text));
    }
    out.queued.notify_one();
}

void writePending()
{
    if (pending.isEmpty())
        return;
    send(std::exchange(pending, QString()));
    pending.reserve(kPieceUnits + 1024);
}

} // namespace

LineBatch::LineBatch()
{
    if (batchDepth++ == 0)
        pending.reserve(kPieceUnits + 1024);
}

LineBatch::~LineBatch()
{
    if (--batchDepth == 0) {
        writePending();
        pending = QString();
    }
}

void writeLine(QStringView line)
{
    if (batchDepth == 0) {
        QString text = line.toString();
        text += QLatin1Char('\n');
        send(std::move(text));
        return;
    }
    pending += line;
    pending += QLatin1Char('\n');
    if (pending.size() >= kPieceUnits)
        writePending();
}

bool waitUntilWritten(int idleMs)
{
    Delivery &out = delivery();
    std::unique_lock<std::mutex> lock(out.mutex);
    const auto allWritten = [&out] { return out.pieces.empty() && !out.writing; };
    while (!allWritten()) {
        const qint64 writtenBefore = out.written;
        out.progressed.wait_for(lock, std::chrono::milliseconds(idleMs),
                                [&] { return allWritten() || out.written != writtenBefore; });
        if (!allWritten() && out.written == writtenBefore)
            return false;
    }
    return true;
}

} // namespace consoleout
