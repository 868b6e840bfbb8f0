#ifndef PROGRESS_H
#define PROGRESS_H

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <utility>

// Long work tells now and then how far it has come: done of total units of
// its own choosing, a few thousand cells or a few megabytes apart. The
// window serves its event loop from there, so the work calls it only where
// what it shares (the grid) is in order.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The progress of one phase of some work, as the part from..to (of 100) of
// the whole, so that work done in phases reports a value that only grows. A
// phase that cannot tell how far it is (a file being opened) reports its
// start, so that the window is served meanwhile.
inline Progress phase(const Progress &whole, int from, int to)
{
    if (!whole)
        return {};
    return [whole, from, to](qint64 done, qint64 total) {
        if (total > 0)
            whole(from * total + (to - from) * std::min(done, total), 100 * total);
        else
            whole(from, 100);
    };
}

// Work on bytes or characters (reading a file, checking and splitting it,
// encoding a text) reports after each stretch of this many: a few
// milliseconds' work, as ProgressCount's cells are.
constexpr qsizetype kBytesPerReport = qsizetype(1) << 20;

// Counts the cells that work on many of them has done and reports them every
// few thousand, the first at once: often enough for the window to answer
// while the work goes on, seldom enough that reporting costs nothing beside
// it.
class ProgressCount
{
public:
    static constexpr qint64 kCellsPerReport = 4096;

    ProgressCount(Progress progress, qint64 total)
        : progress(std::move(progress))
        , total(total)
    {
    }

    void add(qint64 cells = 1)
    {
        done += cells;
        if (done < nextReport)
            return;
        nextReport = done + kCellsPerReport;
        if (progress)
            progress(done, total);
    }

private:
    const Progress progress;
    const qint64 total;
    qint64 done = 0;
    qint64 nextReport = 0;
};

#endif
