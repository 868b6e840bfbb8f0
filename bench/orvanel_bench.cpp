// Figures for large files: load and save phases, the editing commands and the
// memory a loaded table takes, beside the floor of one plain item per cell.
//
//   orvanel_bench [--sizes 1,4,25] [--runs 3]     sizes in millions of cells
//   orvanel_bench --write FILE CELLS               writes the benchmark's kind of file
//   orvanel_bench --write-wide FILE BYTES          writes a file of long fields
//                                                  (scripts/bench --big)
//   orvanel_bench --help
//
// Each figure is the median of the runs. Memory is measured in a child
// process per figure, so that one measurement's peak does not hide another's;
// the floor runs in a program of its own (orvanel_bench_floor), which keeps
// the default allocator whatever allocator the editor is built with.
#include "format/csvformat.h"
#include "platform/fileio.h"
#include "save/textsave.h"
#include "grid/gridtext.h"
#include "allocationcount.h"
#include "freshmemory.h"
#include "processmemory.h"
#include "window/table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QSysInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kColumns = 10;

std::FILE *results = stdout; // the editor's own diagnostic lines go to the null device

void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(results, format, args);
    va_end(args);
    std::fflush(results);
}

// A deterministic table of Chinese names, cities, numbers and dates, about
// seven bytes a cell.
QByteArray generateCsv(qint64 cells)
{
    static const char *const names[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强"};
    static const char *const cities[] = {"北京", "上海", "广州", "深圳", "成都", "杭州", "武汉", "西安"};
    quint32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    QByteArray csv;
    csv.reserve(int(cells * 8));
    csv += "编号,姓名,城市,金额,日期,备注,代码,数量,比例,状态\n";
    for (qint64 row = 1; row < cells / kColumns; ++row) {
        csv += QByteArray::number(row) + ',' + names[next() % 8] + ',' + cities[next() % 8] + ','
            + QByteArray::number(next() % 100000) + ".5,2026-" + QByteArray::number(1 + next() % 12) + "-"
            + QByteArray::number(1 + next() % 28) + ",ok," + QByteArray::number(next() % 1000, 16) + ','
            + QByteArray::number(next() % 500) + ",0." + QByteArray::number(next() % 100) + ",是\n";
    }
    return csv;
}

// A deterministic file of ten fields a line, each of 44 to 66 characters
// (53 on average) of Chinese words, ASCII words, numbers and codes mixed, in
// UTF-8, of at least `bytes` bytes. Nothing is written after the last line,
// no field is empty and no field starts or ends with a blank, so that saving
// the loaded file gives its bytes back. Prints what it wrote.
bool writeWideCsv(const QString &path, qint64 bytes)
{
    struct Token {
        const char *text;
        int length; // bytes
        int characters;
    };
    static const Token chinese[] = {
        {"北京", 6, 2},      {"上海", 6, 2},      {"广州", 6, 2},      {"深圳", 6, 2},      {"成都", 6, 2},
        {"杭州", 6, 2},      {"客户", 6, 2},      {"订单", 6, 2},      {"发货", 6, 2},      {"已付款", 9, 3},
        {"退货申请", 12, 4}, {"备注说明", 12, 4}, {"联系电话", 12, 4}, {"仓库", 6, 2},      {"数量", 6, 2},
        {"金额", 6, 2},      {"张伟", 6, 2},      {"王芳", 6, 2},      {"李娜", 6, 2},      {"有限公司", 12, 4},
        {"朝阳区", 9, 3},    {"街道", 6, 2},      {"号楼", 6, 2},      {"审核通过", 12, 4}, {"，", 3, 1},
        {"。", 3, 1},
    };
    static const Token ascii[] = {
        {"order", 5, 5}, {"ID", 2, 2},    {"SKU", 3, 3}, {"ok", 2, 2},  {"pending", 7, 7}, {"Beijing", 7, 7},
        {"Road", 4, 4},  {"No.", 3, 3},   {"Tel", 3, 3}, {"VIP", 3, 3}, {"USD", 3, 3},     {"item", 4, 4},
        {"ref", 3, 3},   {"batch", 5, 5}, {"A1", 2, 2},  {"x", 1, 1},   {"(note)", 6, 6},  {"#", 1, 1},
    };
    static const char separators[] = {' ', '-', '/', '_', ':'};
    quint32 state = 20240917;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    constexpr int kFlushBytes = 8 << 20;
    buffer.reserve(kFlushBytes + 4096);
    qint64 written = 0;
    qint64 lines = 0;
    qint64 characters = 0;
    char digits[16];
    while (written + buffer.size() < bytes) {
        if (lines > 0)
            buffer += '\n';
        for (int column = 0; column < kColumns; ++column) {
            if (column > 0)
                buffer += ',';
            const int target = 44 + int(next() % 15);
            int length = 0;
            while (length < target) {
                if (length > 0) {
                    buffer += separators[next() % sizeof(separators)];
                    ++length;
                }
                const quint32 kind = next() % 5;
                if (kind < 2) {
                    const Token &token = chinese[next() % (sizeof(chinese) / sizeof(chinese[0]))];
                    buffer.append(token.text, token.length);
                    length += token.characters;
                } else if (kind < 4) {
                    const Token &token = ascii[next() % (sizeof(ascii) / sizeof(ascii[0]))];
                    buffer.append(token.text, token.length);
                    length += token.characters;
                } else {
                    const int count = std::snprintf(digits, sizeof digits, "%u", next() % 100000);
                    buffer.append(digits, count);
                    length += count;
                }
            }
            characters += length;
        }
        ++lines;
        if (buffer.size() >= kFlushBytes) {
            if (file.write(buffer) != buffer.size())
                return false;
            written += buffer.size();
            buffer.resize(0);
        }
    }
    if (file.write(buffer) != buffer.size() || !file.flush())
        return false;
    written += buffer.size();
    std::printf("%s: %lld bytes, %lld lines of %d fields, %.1f characters a field, %.2f bytes a character\n",
                qPrintable(path), written, lines, kColumns, double(characters) / double(lines * kColumns),
                double(written) / double(characters + lines * kColumns - 1));
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds taken by work, as the median of runs; prepare runs untimed
// before each run. One run more goes first untimed, so that every figure is
// taken with the process's memory already mapped, as the floor's is.
double timeIt(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        if (i > 0)
            times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// The longest stretch, in milliseconds, that a load keeps the event loop
// from serving anything (a desktop's request, an assistive tool's question):
// a zero timer fires each time the loop is served, from the start of the
// load to its end.
double longestUnservedMs(Table &table, const QString &path)
{
    QElapsedTimer clock;
    qint64 lastServed = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastServed);
        lastServed = now;
    });
    tick.start();
    clock.start();
    table.load_data(path);
    longest = std::max(longest, clock.nsecsElapsed() - lastServed);
    return longest / 1e6;
}

// Prints the peak and the resident bytes a cell that the process has added
// since before, the committed bytes at the peak and now, and the
// allocations a cell since allocationsBefore (-1 when they are not counted).
void printMemoryPerCell(const processmemory::Reading &before, qint64 allocationsBefore, qint64 cells)
{
    const processmemory::Reading after = processmemory::now();
    const qint64 allocations = allocationcount::now() - allocationsBefore;
    std::printf("%.1f %.1f %.1f %.1f %.2f\n", double(after.peakResident - before.resident) / cells,
                double(after.resident - before.resident) / cells,
                double(after.peakCommitted - before.committed) / cells,
                double(after.committed - before.committed) / cells,
                allocationcount::available() ? double(allocations) / cells : -1.0);
}

// Child process: the memory that one load adds to the process.
int measureLoadMemory(const QString &path, qint64 cells)
{
    Table table;
    table.show();
    const qint64 allocationsBefore = allocationcount::now();
    const processmemory::Reading before = processmemory::now();
    table.load_data(path);
    printMemoryPerCell(before, allocationsBefore, cells);
    return 0;
}

// Child process: the same for filling the grid alone, from rows already
// parsed, which is what the editor estimates before it fills the grid.
int measureGridMemory(const QString &path, qint64 cells)
{
    Table table;
    csvformat::ParseResult parsed;
    parsed = csvformat::parse(fileio::readFile(path, {}).pieces);
    processmemory::resetPeakResident();
    const qint64 allocationsBefore = allocationcount::now();
    const processmemory::Reading before = processmemory::now();
    table.tableWidget->fill(parsed.rows, parsed.columnCount);
    printMemoryPerCell(before, allocationsBefore, cells);
    return 0;
}

// Child process: the resident memory a save adds at its peak to a loaded
// table, in megabytes, and the table's own resident megabytes.
int measureSaveMemory(const QString &path, const QString &savePath)
{
    const processmemory::Reading empty = processmemory::now();
    Table table;
    table.show();
    table.load_data(path);
    processmemory::resetPeakResident();
    const processmemory::Reading before = processmemory::now();
    FileText text(table.tableWidget, QStringLiteral(" "));
    textsave::save(savePath, text, "\n");
    const processmemory::Reading after = processmemory::now();
    std::printf("%.1f %.1f\n", double(after.peakResident - before.resident) / (1 << 20),
                double(before.resident - empty.resident) / (1 << 20));
    return 0;
}

// Runs a helper process and returns the numbers on the last line it prints.
QList<double> figuresFromChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    child.waitForFinished(-1);
    QList<double> figures;
    for (const QByteArray &figure : child.readAllStandardOutput().trimmed().split('\n').last().split(' '))
        figures << figure.toDouble();
    return figures;
}

// Selects every step-th row (or column) from first to last, as one range
// when step is 1; the selection is made in one call, as a drag or a
// Ctrl+A would make it, since selecting ranges one by one takes the
// toolkit time that grows with the square of their number.
void selectLines(QTableWidget *grid, Qt::Orientation orientation, int first, int last, int step)
{
    QAbstractItemModel *model = grid->model();
    QItemSelection selection;
    for (int line = first; line <= last; line += step) {
        const int end = step == 1 ? last : line;
        if (orientation == Qt::Vertical)
            selection.select(model->index(line, 0), model->index(end, grid->columnCount() - 1));
        else
            selection.select(model->index(0, line), model->index(grid->rowCount() - 1, end));
        if (step == 1)
            break;
    }
    grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void selectRows(QTableWidget *grid, int first, int last, int step)
{
    selectLines(grid, Qt::Vertical, first, last, step);
}

void selectColumns(QTableWidget *grid, int first, int last, int step)
{
    selectLines(grid, Qt::Horizontal, first, last, step);
}

void benchmarkSize(qint64 cells, int runs, const QString &dir)
{
    const int rows = int(cells / kColumns);
    const QString path = dir + QStringLiteral("/bench-%1.csv").arg(cells);
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(generateCsv(cells));
    }
    const double megabytes = QFile(path).size() / 1e6;
    report("\n## %lld cells (%d rows x %d columns, %.1f MB)\n\n", cells, rows, kColumns, megabytes);

    // The floor: a plain item per cell, signals on, default allocator; each
    // with a text of its own, as loaded cells have, and beside it the same
    // with one shared literal, which allocates no text at all.
    // It sits beside this program, with the same suffix (".exe" on Windows).
    const QFileInfo self(QCoreApplication::applicationFilePath());
    const QString floorProgram = self.absolutePath() + QStringLiteral("/orvanel_bench_floor")
        + (self.suffix().isEmpty() ? QString() : QLatin1Char('.') + self.suffix());
    const QList<double> floorFigures
        = figuresFromChild(floorProgram, {QString::number(cells), QString::number(runs), QStringLiteral("own")});
    const QList<double> sharedFloorFigures
        = figuresFromChild(floorProgram, {QString::number(cells), QString::number(runs), QStringLiteral("shared")});
    const double floor = floorFigures.value(0);

    // Load as a whole, then phase by phase with the same functions.
    std::unique_ptr<Table> table;
    const double load = timeIt(
        runs,
        [&] {
            table.reset();
            table = std::make_unique<Table>();
        },
        [&] { table->load_data(path); });
    std::vector<double> gaps;
    for (int i = 0; i < runs; ++i) {
        table.reset();
        table = std::make_unique<Table>();
        gaps.push_back(longestUnservedMs(*table, path));
    }
    const double longestGap = median(gaps);
    csvformat::FileBytes bytes;
    csvformat::ParseResult parsed;
    // Each prepare step drops the previous run's result, so that freeing it is not timed.
    const double read = timeIt(
        runs, [&] { bytes.clear(); }, [&] { bytes = fileio::readFile(path, {}).pieces; });
    const double parse = timeIt(
        runs,
        [&] {
            parsed = {};
            bytes = fileio::readFile(path, {}).pieces;
        },
        [&] { parsed = csvformat::parse(std::move(bytes)); });
    const double fill = timeIt(
        runs,
        [&] {
            table.reset();
            table = std::make_unique<Table>();
        },
        [&] { table->tableWidget->fill(parsed.rows, parsed.columnCount); });
    const double sizing = timeIt(
        runs, [] {}, [&] { table->tableWidget->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents); });

    report("| load | ms | ratio to floor |\n|---|---:|---:|\n");
    report("| floor: plain items with their own texts, signals on | %.0f | 1.00 |\n", floor);
    report("| floor with one shared literal text | %.0f | %.2f |\n", sharedFloorFigures.value(0),
           sharedFloorFigures.value(0) / floor);
    report("| load, total | %.0f | %.2f |\n", load, load / floor);
    report("| read | %.0f | |\n| validate, trim, split, check | %.0f | |\n", read, parse);
    report("| fill | %.0f | %.2f |\n| column sizing | %.0f | |\n", fill, fill / floor, sizing);
    report("| event loop unserved, longest stretch | %.0f | |\n", longestGap);
    report("\nload: %.0f MB/s, %.2f M cells/s\n\n", megabytes / (load / 1000), cells / 1e6 / (load / 1000));

    // Save from the loaded grid: reading its text in pieces alone, then the
    // whole save, which encodes and writes each piece as it is read.
    table = std::make_unique<Table>();
    table->load_data(path);
    const double gather = timeIt(
        runs, [] {},
        [&] {
            FileText text(table->tableWidget, QStringLiteral(" "));
            while (!text.next().isEmpty()) {}
        });
    const QString savePath = dir + QStringLiteral("/saved.csv");
    const double save = timeIt(
        runs, [] {},
        [&] {
            FileText text(table->tableWidget, QStringLiteral(" "));
            textsave::save(savePath, text, "\n");
        });
    const QList<double> saveMemory
        = figuresFromChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-memory"), path, savePath});
    report("| save | ms |\n|---|---:|\n| read the grid's text in pieces | %.0f |\n| encode and write them | %.0f |\n"
           "| save, total | %.0f |\n| load + save | %.0f |\n"
           "| resident memory the save adds at its peak, MB (the loaded table's: %.0f) | %.1f |\n\n",
           gather, save - gather, save, load + save, saveMemory.value(1), saveMemory.value(0));

    // Commands on a freshly loaded table.
    struct Command {
        const char *name;
        std::function<void(Table &)> select;
        std::function<void(Table &)> run;
    };
    const Command commands[] = {
        {"clone every row", [](Table &t) { t.tableWidget->selectAll(); }, [](Table &t) { t.copy_rows(); }},
        {"clone 2 columns", [](Table &t) { selectColumns(t.tableWidget, 0, 1, 1); }, [](Table &t) { t.copy_cols(); }},
        {"add a row", [](Table &) {}, [](Table &t) { t.add_line(); }},
        {"add a column", [](Table &) {}, [](Table &t) { t.add_col(); }},
        {"delete the first half of the rows",
         [](Table &t) { selectRows(t.tableWidget, 0, t.tableWidget->rowCount() / 2, 1); },
         [](Table &t) { t.del_lines(); }},
        {"delete every other row", [](Table &t) { selectRows(t.tableWidget, 0, t.tableWidget->rowCount() - 1, 2); },
         [](Table &t) { t.del_lines(); }},
        {"delete 5 adjacent columns", [](Table &t) { selectColumns(t.tableWidget, 0, 4, 1); },
         [](Table &t) { t.del_cols(); }},
        {"delete every other column", [](Table &t) { selectColumns(t.tableWidget, 0, kColumns - 1, 2); },
         [](Table &t) { t.del_cols(); }},
        {"meant rows of a full selection", [](Table &t) { t.tableWidget->selectAll(); },
         [](Table &t) { t.get_select_row_or_col_nums(QStringLiteral("row")); }},
        {"Ctrl+C of a full selection", [](Table &t) { t.tableWidget->selectAll(); },
         [](Table &t) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
             QApplication::sendEvent(&t, &press);
         }},
    };
    report("| command | ms |\n|---|---:|\n");
    for (const Command &command : commands) {
        const double ms = timeIt(
            runs,
            [&] {
                table.reset();
                table = std::make_unique<Table>();
                table->load_data(path);
                command.select(*table);
            },
            [&] { command.run(*table); });
        report("| %s | %.0f |\n", command.name, ms);
    }
    table.reset();

    const QList<double> loadMemory = figuresFromChild(QCoreApplication::applicationFilePath(),
                                                      {QStringLiteral("--memory"), path, QString::number(cells)});
    const QList<double> gridMemory = figuresFromChild(QCoreApplication::applicationFilePath(),
                                                      {QStringLiteral("--grid-memory"), path, QString::number(cells)});
    report("\n| memory, bytes a cell | peak | resident after | committed, peak | committed after |\n"
           "|---|---:|---:|---:|---:|\n"
           "| floor, own texts | %.0f | %.0f | | |\n| floor, one shared text | %.0f | %.0f | | |\n"
           "| load | %.0f | %.0f | %.0f | %.0f |\n| grid alone, from parsed rows | %.0f | %.0f | %.0f | %.0f |\n"
           "| load / floor, own texts | %.2f | %.2f | | |\n"
           "| load / floor, one shared text | %.2f | %.2f | | |\n",
           floorFigures.value(1), floorFigures.value(2), sharedFloorFigures.value(1), sharedFloorFigures.value(2),
           loadMemory.value(0), loadMemory.value(1), loadMemory.value(2), loadMemory.value(3), gridMemory.value(0),
           gridMemory.value(1), gridMemory.value(2), gridMemory.value(3), loadMemory.value(0) / floorFigures.value(1),
           loadMemory.value(1) / floorFigures.value(2), loadMemory.value(0) / sharedFloorFigures.value(1),
           loadMemory.value(1) / sharedFloorFigures.value(2));
    if (allocationcount::available()) {
        report("\n| allocations a cell | load | grid alone |\n|---|---:|---:|\n| | %.2f | %.2f |\n",
               loadMemory.value(4), gridMemory.value(4));
    }
}

// What writing fresh memory costs this process, with each size of page the
// platform gives an ordinary program: the price of every page a large
// command touches for the first time.
void reportFreshMemory(int runs)
{
    const std::int64_t bytes = std::int64_t(256) << 20;
    report("\n| fresh memory, 256 MB written a page at a time | ms | µs a 4 KiB |\n|---|---:|---:|\n");
    for (const auto pages : {freshmemory::Pages::Small, freshmemory::Pages::Large}) {
        const char *name = pages == freshmemory::Pages::Small ? "4 KiB pages" : "2 MiB pages";
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(freshmemory::touchMs(bytes, pages));
        const double ms = median(times);
        if (ms < 0)
            report("| %s | not given | |\n", name);
        else
            report("| %s | %.0f | %.2f |\n", name, ms, ms * 1000 / double(bytes / 4096));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QLatin1String("--help"))) {
        std::printf("Usage: %s [--sizes 1,4,25] [--runs 3]\n"
                    "       %s --write FILE CELLS\n"
                    "       %s --write-wide FILE BYTES\n"
                    "  --sizes  table sizes in millions of cells, comma-separated\n"
                    "  --runs   runs each figure is the median of (after one warm-up run)\n"
                    "  --write  writes the benchmark's file of that many cells\n"
                    "  --write-wide  writes a file of at least BYTES bytes, ten fields of some\n"
                    "           50 characters a line, Chinese and ASCII mixed (for bench/end_to_end.sh\n"
                    "           --load-save, as scripts/bench --big runs it)\n",
                    qPrintable(QFileInfo(arguments.value(0)).fileName()),
                    qPrintable(QFileInfo(arguments.value(0)).fileName()),
                    qPrintable(QFileInfo(arguments.value(0)).fileName()));
        return 0;
    }
    if (arguments.value(1) == QLatin1String("--write")) {
        QFile file(arguments.value(2));
        return file.open(QIODevice::WriteOnly) && file.write(generateCsv(arguments.value(3).toLongLong())) > 0 ? 0 : 1;
    }
    if (arguments.value(1) == QLatin1String("--write-wide"))
        return writeWideCsv(arguments.value(2), arguments.value(3).toLongLong()) ? 0 : 1;
    if (arguments.value(1) == QLatin1String("--memory"))
        return measureLoadMemory(arguments.value(2), arguments.value(3).toLongLong());
    if (arguments.value(1) == QLatin1String("--save-memory"))
        return measureSaveMemory(arguments.value(2), arguments.value(3));
    if (arguments.value(1) == QLatin1String("--grid-memory"))
        return measureGridMemory(arguments.value(2), arguments.value(3).toLongLong());

    QList<qint64> sizes{1, 4, 25};
    int runs = 3;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : arguments[i + 1].split(QLatin1Char(',')))
                sizes << size.toLongLong();
        } else if (arguments[i] == QLatin1String("--runs")) {
            runs = arguments[i + 1].toInt();
        }
    }

    // Keep the results on the real standard output; the editor's own lines
    // (cloned columns print every cell) go to the null device. On Windows
    // the editor writes to the standard output handle, not to descriptor 1;
    // the C runtime's dup2 on descriptors 0 to 2 of a console program sets
    // that handle as well.
    results = fdopen(::dup(STDOUT_FILENO), "w");
    std::fflush(stdout);
    std::FILE *nullDevice = std::fopen(QFile::encodeName(QProcess::nullDevice()).constData(), "w");
    ::dup2(fileno(nullDevice), STDOUT_FILENO);

    QTemporaryDir dir;
    report("# Orvanel benchmark: %s, %s, Qt %s; median of %d runs\n",
           QSysInfo::prettyProductName().toUtf8().constData(), ORVANEL_ALLOCATOR, qVersion(), runs);
    report("# memory: %s\n", processmemory::description());
    reportFreshMemory(runs);
    for (const qint64 size : sizes)
        benchmarkSize(size * 1000000, runs, dir.path());
    return 0;
}
