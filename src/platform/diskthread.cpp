#include "platform/diskthread.h"

#include <chrono>
#include <exception>
#include <utility>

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
    } catch (...) {
        // No thread to be had (out of memory or threads): the calls are made here.
    }
}

DiskThread::~DiskThread()
{
    if (!thread.joinable())
        return;
    try {
        waitUntilQueued(0);
    } catch (...) {
        // the caller has gone: nobody is left to tell
    }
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
        // An exception (running out of memory) goes to the caller, whose
        // next wait throws it again, rather than ending the program here.
        std::exception_ptr thrown;
        try {
            call();
            call = nullptr; // what it holds goes on this thread too
        } catch (...) {
            thrown = std::current_exception();
            call = nullptr;
        }
        lock.lock();
        if (thrown && !failure)
            failure = thrown;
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
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}
