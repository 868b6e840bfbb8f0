#ifndef PROGRESS_H
#define PROGRESS_H

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <utility>

// How far long work has come, in units of its own choosing. The window serves its
// event loop from there, so the work calls it only where what it shares (the grid)
// is in order.
using Progress = std::function<void(qint64 done, qint64 total)>;

// One phase of some work as the part from..to (of 100) of the whole, which then
// only grows; a phase that cannot tell how far it is (total 0) reports its start.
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

// Work on bytes or characters reports after each stretch of this many: a few
// milliseconds' work, as ProgressCount's cells are.
constexpr qsizetype kBytesPerReport = qsizetype(1) << 20;

// Reports the cells done every kCellsPerReport, the first at once: often enough
// for the window to answer, seldom enough to cost nothing beside the work.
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
