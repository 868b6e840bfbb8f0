#ifndef PARALLEL_H
#define PARALLEL_H

#include <functional>

// Work on the pieces of a large file, spread over the machine's cores.
namespace parallel {

// The threads that such work is spread over: one a core, at least one.
int threadCount();

// Calls work(index, onCallingThread) for every index from 0 to count - 1,
// each once, on up to threadCount() threads; the calling thread takes index
// 0 and every threadCount()-th after it, so it gets the first piece. Only the
// calling thread may report progress or touch anything outside the work. An
// exception thrown by the work is thrown again here, once every thread has
// stopped.
void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work);

} // namespace parallel

#endif
