// Loads tables under a memory limit, for tests that must see the editor
// survive one, and measures what filling the grid really takes. Linux only.
//
//   memoryprobe limit EARLIER FILE HEADROOM_MB
//       Loads EARLIER, then limits the address space to what is mapped now
//       plus HEADROOM_MB and loads FILE, answering any notice. Prints
//       "notice", "grid" and "loaded" lines, then "survived".
//   memoryprobe grid FILE
//       Parses FILE, fills a grid with it and prints the estimate of the
//       grid's bytes, then the resident bytes (at the peak) and the address
//       space the fill added.
#include "table.h"

#include "core/csvformat.h"
#include "core/fileio.h"
#include "core/tablememory.h"
#include "gridops.h"
#include "tablesupport.h"

#include <QApplication>
#include <QFile>
#include <QTableWidget>

#include <csignal>
#include <cstdio>
#include <execinfo.h>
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

int loadUnderLimit(const QString &earlier, const QString &path, qint64 headroomBytes)
{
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
    printLine(QStringLiteral("grid\t%1x%2\t%3").arg(grid->rowCount()).arg(grid->columnCount())
                  .arg(contents.join(QLatin1Char('/'))));
    printLine(QStringLiteral("loaded\t%1").arg(table.data.size()));
    printLine(QStringLiteral("survived"));
    return 0;
}

int measureGrid(const QString &path)
{
    Table table;
    csvformat::ParseResult parsed;
    {
        const csvformat::DecodedText decoded = csvformat::decode(fileio::readWholeFile(path).bytes);
        parsed = csvformat::parse(decoded.pieces);
    }
    const qint64 estimate = tablememory::gridBytes(parsed.rows.size(), parsed.columnCount, parsed.fieldCount);
    const qint64 resident = statusBytes("VmRSS:");
    const qint64 mapped = statusBytes("VmSize:");
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs")); // VmHWM starts afresh
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    gridops::fill(table.tableWidget, parsed.rows, parsed.columnCount);
    std::printf("%lld %lld %lld\n", estimate, statusBytes("VmHWM:") - resident, statusBytes("VmSize:") - mapped);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    armWatchdog(90);
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("limit") && arguments.size() == 5)
        return loadUnderLimit(arguments[2], arguments[3], arguments[4].toLongLong() << 20);
    if (arguments.value(1) == QLatin1String("grid") && arguments.size() == 3)
        return measureGrid(arguments[2]);
    std::fputs("usage: memoryprobe limit EARLIER FILE HEADROOM_MB | memoryprobe grid FILE\n", stderr);
    return 2;
}
