// The floor under a load: one plain item per cell, placed in a shown grid with
// the model's signals on, in a process of its own with the default allocator.
//
//   orvanel_bench_floor CELLS RUNS shared|own
//
// Prints the median milliseconds, then the peak and the resident bytes a
// cell after one fill.
#include "processmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 10;

// With sharedText every item shows one literal, which allocates no text at
// all; otherwise each gets a short text of its own, as the cells of a loaded
// table have.
void placePlainItems(QTableWidget &grid, bool sharedText)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < kColumns; ++column) {
            grid.setItem(
                row, column,
                new QTableWidgetItem(sharedText ? QStringLiteral("cell") : QString::number(row * kColumns + column)));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 cells = app.arguments().value(1).toLongLong();
    const int runs = app.arguments().value(2).toInt();
    const int rows = int(cells / kColumns);
    const bool sharedText = app.arguments().value(3) == QLatin1String("shared");

    // Memory first, in a process that has not filled a grid before.
    const processmemory::Reading before = processmemory::now();
    auto grid = std::make_unique<QTableWidget>(rows, kColumns);
    grid->show();
    placePlainItems(*grid, sharedText);
    const processmemory::Reading after = processmemory::now();
    const double peak = double(after.peakResident - before.resident) / cells;
    const double resident = double(after.resident - before.resident) / cells;

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        grid.reset();
        grid = std::make_unique<QTableWidget>(rows, kColumns);
        grid->show();
        QElapsedTimer timer;
        timer.start();
        placePlainItems(*grid, sharedText);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", times[times.size() / 2], peak, resident);
    return 0;
}
