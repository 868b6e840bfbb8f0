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

// File calls that may wait on a disk, a share or another program, made in order
// on a thread of their own. While the caller waits it calls its Progress every
// few milliseconds, from which the caller can serve its event loop. A call's
// exception is thrown again at the caller's next wait. Without a thread, the
// calls run at once on the caller's.
//
// Should the waiting callback throw (the user stopped waiting), the wait is
// given up: queued calls are dropped, the exception goes on, and the running
// call stays the thread's until it returns, so what it holds must be its own.
class DiskThread
{
public:
    // waiting is called on the caller's thread as it waits, with what the
    // calls last reported through reporter().
    explicit DiskThread(const Progress &waiting);
    // Waits for the calls still queued, unless a wait was given up.
    ~DiskThread();
    DiskThread(const DiskThread &) = delete;
    DiskThread &operator=(const DiskThread &) = delete;

    // Queues the call, then waits until at most `queued` are queued or running.
    // Does nothing once a wait was given up.
    void run(std::function<void()> call, int queued = 0);

    // For the calls to report progress from their thread.
    Progress reporter();

    bool gaveUp() const { return givenUp; }

private:
    // Shared; the thread keeps it while its last call runs.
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
