// parallel for the fuzz target: all the work on the calling thread, as the
// program does it on a machine of one core. AddressSanitizer keeps the record
// of every thread that ever ran until the process ends (bench/README.md,
// "Figures behind the tests"), so threads started for every input would grow
// a long run until libFuzzer stops it at its memory limit; they would also
// make the coverage, and so a seeded run, depend on timing.
#include "base/parallel.h"

namespace parallel {

int threadCount()
{
    return 1;
}

void forEachIndex(int count, const std::function<void(int index, bool onCallingThread)> &work)
{
    for (int index = 0; index < count; ++index)
        work(index, true);
}

} // namespace parallel
