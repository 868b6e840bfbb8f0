// Loads tables under a memory limit, for tests that must see the editor
// survive one, and measures what filling the grid really takes. Linux only.
//
//   memoryprobe limit FOLDER FILE HEADROOM_MB
//       Writes the tests' earlier table in FOLDER and loads it, then limits
//       the address space to what is mapped now plus HEADROOM_MB and loads
//       FILE, answering any notice. Prints
//       "notice", "grid" and "loaded" lines, then "survived".
//   memoryprobe command FILE HEADROOM_MB ENTRY SAVED
//       Loads FILE and selects every cell, then limits the address space
//       to what is mapped now plus HEADROOM_MB and runs ENTRY, a context
//       menu entry or "Ctrl+C", answering any notice; then, with the limit
//       raised to 150 MB above what is mapped, saves the grid to SAVED
//       through the menu. Prints
//       "notice", "grid", "clipboard" and "saved" lines, then "survived".
//   memoryprobe unchecked FILE HEADROOM_MB OPERATION
//       Loads FILE, limits the address space as above and runs the grid
//       operation ("clone rows": every row; "delete a column": the first)
//       without the commands' check, so that memory runs out inside it.
//       Prints "outcome" and "grid" lines, then "survived".
//   memoryprobe grid FILE
//       Parses FILE, fills a grid with it and prints the estimate of the
//       grid's bytes, then the resident bytes (at the peak) and the address
//       space the fill added.
#include "window/table.h"

#include "format/csvformat.h"
#include "grid/grid.h"
#include "grid/gridmemory.h"
#include "platform/fileio.h"
#include "support/tablesupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QKeyEvent>
#include <QTableWidget>

#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

void printLine(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A helper that hangs would only show as a test timeout; this one ends with
// a backtrace of where it was instead.
void armWatchdog(unsigned seconds)
{
    void *frames[64];
    backtrace(frames, 1); // loads the unwinder now, not in the handler
    std::signal(SIGALRM, [](int) {
        static const char message[] = "memoryprobe: still running, stopped here:\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        void *stack[64];
        backtrace_symbols_fd(stack, backtrace(stack, 64), STDERR_FILENO);
        _exit(3);
    });
    alarm(seconds);
}

int loadUnderLimit(const QString &folder, const QString &path, qint64 headroomBytes)
{
    const QString earlier = writeEarlierTable(folder);
    if (earlier.isEmpty())
        return 2;
    Table table;
    table.show();
    table.load_data(earlier);

    const rlim_t limit = rlim_t(statusBytes("VmSize:") + headroomBytes);
    const rlimit asLimit{limit, limit};
    if (setrlimit(RLIMIT_AS, &asLimit) != 0)
        return 2;
    printLine(QStringLiteral("limited"));

    QString title, text;
    {
        ModalScript script(60000);
        script.then(steps::acceptMessageBox(&title, &text));
        table.load_data(path);
    }
    const QTableWidget *grid = table.tableWidget;
    const QStringList contents = grid->rowCount() <= 3 ? gridContents(grid) : QStringList();
    printLine(QStringLiteral("notice\t%1\t%2").arg(title, text));
    printLine(QStringLiteral("grid\t%1x%2\t%3")
                  .arg(grid->rowCount())
                  .arg(grid->columnCount())
                  .arg(contents.join(QLatin1Char('/'))));
    printLine(QStringLiteral("loaded\t%1").arg(table.data.size()));
    printLine(QStringLiteral("survived"));
    return 0;
}

// Limits the address space to what is mapped now and the headroom.
bool limitAddressSpace(qint64 headroomBytes)
{
    const rlim_t limit = rlim_t(statusBytes("VmSize:") + headroomBytes);
    const rlimit asLimit{limit, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &asLimit) == 0;
}

// The grid's shape and a digest of its contents, read a cell at a time: a
// copy of every text, once freed, would stay in the C library's heap as room
// that the address-space limit does not count.
QString gridSummary(const QTableWidget *grid)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            const QString text = item ? item->text() : QString();
            const qint64 length = item ? text.size() : -1;
            digest.addData(reinterpret_cast<const char *>(&length), sizeof length);
            digest.addData(reinterpret_cast<const char *>(text.constData()), text.size() * int(sizeof(QChar)));
        }
    }
    return QStringLiteral("%1x%2 %3")
        .arg(grid->rowCount())
        .arg(grid->columnCount())
        .arg(QString::fromLatin1(digest.result().toHex()));
}

int commandUnderLimit(const QString &path, qint64 headroomBytes, const QString &entry, const QString &saved)
{
    Table table;
    table.show();
    table.load_data(path);
    table.tableWidget->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    printLine(QStringLiteral("grid before\t%1").arg(gridSummary(table.tableWidget)));

    if (!limitAddressSpace(headroomBytes))
        return 2;
    QString title, text;
    bool answered;
    if (entry == QLatin1String("Ctrl+C")) {
        ModalScript script(60000);
        script.then(steps::acceptMessageBox(&title, &text));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(&table, &press);
        answered = script.finished();
    } else {
        answered = runMenuCommand(table, entry, {steps::acceptMessageBox(&title, &text)});
    }
    // Looking at the grid takes memory of the probe's own; the save's
    // dialog starts threads, each with a stack of its own.
    if (!limitAddressSpace(qint64(150) << 20))
        return 2;
    printLine(QStringLiteral("notice\t%1\t%2\t%3")
                  .arg(answered ? QStringLiteral("shown") : QStringLiteral("none"), title, text));
    printLine(QStringLiteral("grid after\t%1").arg(gridSummary(table.tableWidget)));
    printLine(QStringLiteral("clipboard\t%1").arg(QApplication::clipboard()->text().size()));
    printLine(QStringLiteral("saved\t%1").arg(saveFile(table, saved) ? QStringLiteral("yes") : QStringLiteral("no")));
    printLine(QStringLiteral("survived"));
    return 0;
}

int operationUnderLimit(const QString &path, qint64 headroomBytes, const QString &operation)
{
    Table table;
    table.show();
    table.load_data(path);
    Grid *grid = table.tableWidget;
    const QString before = gridSummary(grid);
    QList<int> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows.append(row);
    if (!limitAddressSpace(headroomBytes))
        return 2;
    QString outcome = QStringLiteral("done");
    try {
        if (operation == QLatin1String("clone rows"))
            grid->appendCopies(rows, Qt::Vertical);
        else if (operation == QLatin1String("delete a column"))
            grid->removeColumns({0});
        else
            return 2;
    } catch (const std::bad_alloc &) {
        outcome = QStringLiteral("out of memory");
    }
    if (!limitAddressSpace(qint64(150) << 20))
        return 2;
    printLine(QStringLiteral("outcome\t%1").arg(outcome));
    printLine(QStringLiteral("grid\t%1")
                  .arg(gridSummary(grid) == before ? QStringLiteral("unchanged") : QStringLiteral("changed")));
    printLine(QStringLiteral("survived"));
    return 0;
}

int measureGrid(const QString &path)
{
    Table table;
    csvformat::ParseResult parsed;
    parsed = csvformat::parse(fileio::readFile(path, {}).pieces);
    const qint64 estimate = gridmemory::gridBytes(parsed.rows.size(), parsed.columnCount, parsed.fieldCount);
    const qint64 resident = statusBytes("VmRSS:");
    const qint64 mapped = statusBytes("VmSize:");
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs")); // VmHWM starts afresh
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    table.tableWidget->fill(parsed.rows, parsed.columnCount);
    std::printf("%lld %lld %lld\n", estimate, statusBytes("VmHWM:") - resident, statusBytes("VmSize:") - mapped);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    armWatchdog(90);
    // One malloc arena for every thread: glibc retries an allocation that
    // the limit refuses in another thread's arena (the one that read the
    // file), whose heap was reserved whole before the limit and grows
    // inside that reservation.
    mallopt(M_ARENA_MAX, 1);
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("limit") && arguments.size() == 5)
        return loadUnderLimit(arguments[2], arguments[3], arguments[4].toLongLong() << 20);
    if (arguments.value(1) == QLatin1String("command") && arguments.size() == 6)
        return commandUnderLimit(arguments[2], arguments[3].toLongLong() << 20, arguments[4], arguments[5]);
    if (arguments.value(1) == QLatin1String("unchecked") && arguments.size() == 5)
        return operationUnderLimit(arguments[2], arguments[3].toLongLong() << 20, arguments[4]);
    if (arguments.value(1) == QLatin1String("grid") && arguments.size() == 3)
        return measureGrid(arguments[2]);
    std::fputs("usage: memoryprobe limit FOLDER FILE HEADROOM_MB | memoryprobe command FILE HEADROOM_MB ENTRY SAVED"
               " | memoryprobe unchecked FILE HEADROOM_MB OPERATION | memoryprobe grid FILE\n",
               stderr);
    return 2;
}
