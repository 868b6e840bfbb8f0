/*
 * Runs queued calls one after another on a worker thread while the calling thread waits and passes
 * on progress. run() appends to a shared queue and serve() works from its front; both sides signal
 * through one condition variable and touch the queue's fields only under its mutex. Shared
 * ownership of the queue lets a detached worker outlive the object.
 */
#include "platform/diskthread.h"

#include <chrono>
#include <utility>

namespace {

// Often enough for an event loop.
constexpr std::chrono::milliseconds kWaitingEvery(10);

} // namespace

DiskThread::DiskThread(const Progress &waiting)
    : waiting(waiting)
    , queue(std::make_shared<Queue>())
{
    try {
        thread = std::thread([queue = queue] { serve(queue); });
    } catch (...) {
        // No thread to be had: the calls are made here.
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
    // A call's stored exception leaves the thread joinable, so it is still joined below; a throw
    // from waiting has detached it.
    if (!thread.joinable())
        return; // given up meanwhile
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->stopping = true;
    }
    queue->changed.notify_all();
    thread.join();
}

void DiskThread::run(std::function<void()> call, int queued)
{
    // Tested before joinable(): a detached thread is not joinable either, and the call would then
    // be made here.
    if (givenUp)
        return;
    if (!thread.joinable()) {
        call();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->calls.push_back(std::move(call));
    }
    queue->changed.notify_all();
    waitUntilQueued(queued);
}

Progress DiskThread::reporter()
{
    if (!thread.joinable())
        return waiting;
    return [queue = queue](qint64 calledDone, qint64 calledTotal) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->done = calledDone;
        queue->total = calledTotal;
    };
}

void DiskThread::serve(const std::shared_ptr<Queue> &queue)
{
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return queue->stopping || queue->abandoned || !queue->calls.empty(); });
        if (queue->calls.empty())
            return;
        // Only the function is moved out; its slot stays queued until the call returns, so the
        // size waitUntilQueued() compares includes the running call.
        std::function<void()> call = std::move(queue->calls.front());
        lock.unlock();
        // An exception goes to the caller's next wait, not std::terminate.
        std::exception_ptr thrown;
        try {
            call();
        } catch (...) {
            thrown = std::current_exception();
        }
        call = nullptr; // what it holds goes on this thread too
        lock.lock();
        if (thrown && !queue->failure)
            queue->failure = thrown;
        queue->calls.pop_front();
        queue->changed.notify_all();
    }
}

void DiskThread::waitUntilQueued(int queued)
{
    std::unique_lock<std::mutex> lock(queue->mutex);
    // With queued = 2, a third unfinished call makes the size 3, and the caller waits until one
    // returns.
    while (queue->calls.size() > size_t(queued)) {
        if (queue->changed.wait_for(lock, kWaitingEvery, [&] { return queue->calls.size() <= size_t(queued); }))
            break;
        const qint64 reportedDone = queue->done;
        const qint64 reportedTotal = queue->total;
        lock.unlock();
        try {
            if (waiting)
                waiting(reportedDone, reportedTotal);
        } catch (...) {
            // Given up.
            lock.lock();
            queue->abandoned = true;
            // The first entry stays, because serve() pops the front once its call returns.
            if (!queue->calls.empty())
                queue->calls.erase(queue->calls.begin() + 1, queue->calls.end());
            lock.unlock();
            queue->changed.notify_all();
            thread.detach();
            givenUp = true;
            throw;
        }
        lock.lock();
    }
    // Cleared as it is thrown, so each stored failure reaches the caller once.
    if (queue->failure)
        std::rethrow_exception(std::exchange(queue->failure, nullptr));
}
