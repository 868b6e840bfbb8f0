#ifndef ALLOCATIONCOUNT_H
#define ALLOCATIONCOUNT_H

#include <QtGlobal>

// Counts the process's allocations (malloc and its kin, and C++ new),
// where the benchmark is built so that it can.
namespace allocationcount {

bool available();

// The allocations made since the process started.
qint64 now();

} // namespace allocationcount

#endif
