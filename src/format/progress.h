#ifndef PROGRESS_H
#define PROGRESS_H

#include <QtGlobal>
#include <functional>

// Long work tells now and then how far it has come: done of total units of
// its own choosing, a few thousand cells or a few megabytes apart. The
// window serves its event loop from there, so the work calls it only where
// what it shares (the grid) is in order.
using Progress = std::function<void(qint64 done, qint64 total)>;

#endif
