// Standard streams on Linux and other Unix systems: UTF-8, LF line breaks.
#include "standardstream.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>

void writeStandardStream(StandardStream stream, const QString &text)
{
    // A reader that has gone (a pipe into a program that ended) must not
    // end the editor: the write fails with EPIPE instead of raising SIGPIPE,
    // and the line is dropped.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    Q_UNUSED(pipeSignalIgnored)
    std::FILE *file = stream == StandardStream::Output ? stdout : stderr;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
    std::clearerr(file);
}
