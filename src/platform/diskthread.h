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

// Makes file calls in order on a thread of its own (the caller's if none can be
// had), calling `waiting` every few ms while the caller waits; a call's exception
// is thrown at the next wait. Should `waiting` throw, queued calls are dropped and
// the running one keeps the thread until it returns: what it holds must be its own.
class DiskThread
{
public:
    // waiting is told what the calls last reported through reporter().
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
