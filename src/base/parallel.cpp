#include "base/parallel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace parallel {

int threadCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work)
{
    const int threads = std::max(1, std::min(count, threadCount()));
    // Allocated before any thread starts. A thread that cannot start (no
    // memory or threads) leaves its share to the calling thread.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    std::vector<std::thread> others;
    others.reserve(size_t(threads));
    std::vector<int> unstarted;
    unstarted.reserve(size_t(threads));
    auto runShare = [&](int first) {
        try {
            for (int index = first; index < count; index += threads)
                work(index, first == 0);
        } catch (...) {
            failures[size_t(first)] = std::current_exception();
        }
    };
    for (int first = 1; first < threads; ++first) {
        try {
            others.emplace_back(runShare, first);
        } catch (...) {
            unstarted.push_back(first); // within the room reserved
        }
    }
    runShare(0);
    for (const int first : unstarted)
        runShare(first);
    for (std::thread &thread : others)
        thread.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace parallel
