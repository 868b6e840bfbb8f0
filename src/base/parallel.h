#ifndef PARALLEL_H
#define PARALLEL_H

#include <functional>

// Work on the pieces of a large file, spread over the machine's cores.
namespace parallel {

// One a core, at least one.
int threadCount();

// Calls work(index, onCallingThread) for each index below count on up to
// threadCount() threads, the calling thread taking index 0 and every threadCount()-th
// after: only it may report progress or touch anything outside the work. The work's
// exception is rethrown once all threads stopped.
void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work);

} // namespace parallel

#endif
