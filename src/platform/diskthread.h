#ifndef DISKTHREAD_H
#define DISKTHREAD_H

#include "format/progress.h"

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Calls that may wait on a disk, a share or another program (opening,
// writing, flushing and renaming a file), made one after another on a
// thread of their own, so that the thread that hands them over never waits
// on them: while it waits for them, it calls its Progress every few
// milliseconds, and the window serves its event loop from there
// (LongWork::progress). An exception a call throws is thrown again to the
// caller when it next waits. Where no thread can be made, the calls are
// made at once on the caller's thread.
class DiskThread
{
public:
    // waiting is called on the caller's thread whenever it waits, with what
    // the calls last reported through reporter().
    explicit DiskThread(const Progress &waiting);
    // Waits for the calls still queued.
    ~DiskThread();
    DiskThread(const DiskThread &) = delete;
    DiskThread &operator=(const DiskThread &) = delete;

    // Queues the call, then waits until at most `queued` calls are still
    // queued or running.
    void run(std::function<void()> call, int queued = 0);

    // For the calls to report their own progress (a wait for another
    // program) from their thread; the caller's thread passes it on.
    Progress reporter();

private:
    void serve();
    void waitUntilQueued(int queued);

    const Progress waiting;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> calls; // the first one is running
    qint64 done = 0;
    qint64 total = 0;
    bool stopping = false;
    std::exception_ptr failure; // thrown by a call, for the caller

    std::thread thread;
};

#endif
