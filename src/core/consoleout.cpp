#include "consoleout.h"

#include "standardstream.h"

#include <QString>

namespace consoleout {

namespace {

// In UTF-16 units: some 64 KB of output, for Chinese text as for ASCII.
constexpr int kPieceUnits = 32 * 1024;

int batchDepth = 0;
QString pending;

void writePending()
{
    if (pending.isEmpty())
        return;
    writeStandardStream(StandardStream::Output, pending);
    pending.resize(0); // keeps the capacity for the next piece
}

} // namespace

LineBatch::LineBatch()
{
    if (batchDepth++ == 0)
        pending.reserve(kPieceUnits + 1024);
}

LineBatch::~LineBatch()
{
    if (--batchDepth == 0) {
        writePending();
        pending = QString();
    }
}

void writeLine(QStringView line)
{
    if (batchDepth == 0) {
        QString text = line.toString();
        text += QLatin1Char('\n');
        writeStandardStream(StandardStream::Output, text);
        return;
    }
    pending += line;
    pending += QLatin1Char('\n');
    if (pending.size() >= kPieceUnits)
        writePending();
}

void writeOutput(const QString &text)
{
    writePending();
    writeStandardStream(StandardStream::Output, text);
}

void writeError(const QString &text)
{
    writePending();
    writeStandardStream(StandardStream::Error, text);
}

} // namespace consoleout
