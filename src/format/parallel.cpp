/*
 * Spreads indices over threads in fixed strides, the calling thread running share 0 itself. With
 * 10 indices and 4 threads, share 1 takes 1, 5 and 9. Exceptions are kept per share and rethrown
 * only after the threads are joined.
 */
#include "format/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace parallel {

int threadCount()
{
    // hardware_concurrency may return 0 when the count is unknown.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work)
{
    const int threads = std::min(count, threadCount());
    // A count of 0 still needs one slot, as share 0 runs even then.
    std::vector<std::exception_ptr> failures(size_t(std::max(threads, 1)));
    auto runShare = [&](int first) {
        try {
            for (int index = first; index < count; index += threads)
                work(index, first == 0);
        } catch (...) {
            failures[size_t(first)] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    std::vector<int> unstarted; // shares left to the calling thread when the system has no thread to give
    for (int first = 1; first < threads; ++first) {
        try {
            others.emplace_back(runShare, first);
        } catch (const std::system_error &) {
            unstarted.push_back(first);
        }
    }
    runShare(0);
    for (const int first : unstarted)
        runShare(first);
    for (std::thread &thread : others)
        thread.join();
    // The lowest failed share's exception wins.
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace parallel
