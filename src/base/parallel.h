#ifndef PARALLEL_H
#define PARALLEL_H

#include <functional>

// Work on the pieces of a large file, spread over the machine's cores.
namespace parallel {

// The threads that such work is spread over: one a core, at least one.
int threadCount();

// Calls work(index, onCallingThread) once for each index below count on up to
// threadCount() threads; the calling thread takes index 0 and every
// threadCount()-th after it. Only it may report progress or touch anything
// outside the work. The work's exception is rethrown once all threads stopped.
void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work);

} // namespace parallel

#endif
