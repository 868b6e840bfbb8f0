// Standard streams on Linux and other Unix systems: UTF-8, LF line breaks.
#include "standardstream.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

void writeStandardStream(StandardStream stream, const QString &text)
{
    std::FILE *file = stream == StandardStream::Output ? stdout : stderr;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
}
