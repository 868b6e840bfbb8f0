#ifndef DISKTHREAD_H
#define DISKTHREAD_H

#include "base/progress.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Calls that may wait on a disk, a share or another program (opening,
// reading, writing, flushing and renaming a file), made one after another
// on a thread of their own, so that the thread that hands them over never
// waits on them: while it waits for them, it calls its Progress every few
// milliseconds, and the window serves its event loop from there
// (LongWork::progress). An exception a call throws is thrown again to the
// caller when it next waits. Where no thread can be made, the calls are
// made at once on the caller's thread.
//
// Should the waiting callback throw (the user stopped waiting), the wait is
// given up: the calls still queued are dropped, the exception goes on to the
// caller, and the call that does not return stays the thread's, which ends
// once it returns; what the call holds must be its own to keep until then.
class DiskThread
{
public:
    // waiting is called on the caller's thread whenever it waits, with what
    // the calls last reported through reporter().
    explicit DiskThread(const Progress &waiting);
    // Waits for the calls still queued, unless a wait was given up.
    ~DiskThread();
    DiskThread(const DiskThread &) = delete;
    DiskThread &operator=(const DiskThread &) = delete;

    // Queues the call, then waits until at most `queued` calls are still
    // queued or running. Does nothing once a wait was given up.
    void run(std::function<void()> call, int queued = 0);

    // For the calls to report their own progress (a wait for another
    // program) from their thread; the caller's thread passes it on.
    Progress reporter();

    bool gaveUp() const { return givenUp; }

private:
    // What the thread and the caller share; the thread keeps it for as long
    // as its last call runs.
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> calls; // the first one is running
        qint64 done = 0;
        qint64 total = 0;
        bool stopping = false;
        bool abandoned = false;
        std::exception_ptr failure; // thrown by a call, for the caller
    };

    static void serve(const std::shared_ptr<Queue> &queue);
    void waitUntilQueued(int queued);

    const Progress waiting;
    std::shared_ptr<Queue> queue;
    std::thread thread;
    bool givenUp = false;
};

#endif
