#include "platform/diskthread.h"

#include <chrono>
#include <system_error>

namespace {

// How often a waiting caller is called back: well within the window's own
// cadence of serving its event loop (LongWork).
constexpr std::chrono::milliseconds kWaitingEvery(10);

} // namespace

DiskThread::DiskThread(const Progress &waiting)
    : waiting(waiting)
{
    try {
        thread = std::thread([this] { serve(); });
    } catch (const std::system_error &) {
        // No thread to be had (out of memory or threads): the calls are made here.
    }
}

DiskThread::~DiskThread()
{
    if (!thread.joinable())
        return;
    waitUntilQueued(0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void DiskThread::run(std::function<void()> call, int queued)
{
    if (!thread.joinable()) {
        call();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    changed.notify_all();
    waitUntilQueued(queued);
}

Progress DiskThread::reporter()
{
    return [this](qint64 calledDone, qint64 calledTotal) {
        if (!thread.joinable()) {
            if (waiting)
                waiting(calledDone, calledTotal);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = calledDone;
        total = calledTotal;
    };
}

void DiskThread::serve()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !calls.empty(); });
        if (calls.empty())
            return;
        std::function<void()> call = std::move(calls.front());
        lock.unlock();
        call();
        call = nullptr; // what it holds goes on this thread too
        lock.lock();
        calls.pop_front();
        changed.notify_all();
    }
}

void DiskThread::waitUntilQueued(int queued)
{
    std::unique_lock<std::mutex> lock(mutex);
    while (calls.size() > size_t(queued)) {
        if (changed.wait_for(lock, kWaitingEvery, [&] { return calls.size() <= size_t(queued); }))
            break;
        const qint64 reportedDone = done;
        const qint64 reportedTotal = total;
        lock.unlock();
        if (waiting)
            waiting(reportedDone, reportedTotal);
        lock.lock();
    }
}
