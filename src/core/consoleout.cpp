#include "consoleout.h"

#include "standardstream.h"

#include <QString>

namespace consoleout {

void writeLine(const QString &line)
{
    writeStandardStream(StandardStream::Output, line + QLatin1Char('\n'));
}

void writeOutput(const QString &text)
{
    writeStandardStream(StandardStream::Output, text);
}

void writeError(const QString &text)
{
    writeStandardStream(StandardStream::Error, text);
}

} // namespace consoleout
