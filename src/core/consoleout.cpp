#include "consoleout.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace consoleout {
namespace {

void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void writeLine(const QString &line)
{
    write(stdout, line.toUtf8() + '\n');
}

void writeOutput(const QString &text)
{
    write(stdout, text.toUtf8());
}

void writeError(const QString &text)
{
    write(stderr, text.toUtf8());
}

} // namespace consoleout
