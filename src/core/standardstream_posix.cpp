// Standard streams on Linux and other Unix systems: UTF-8, LF line breaks.
#include "standardstream.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <csignal>
#include <unistd.h>

void writeStandardStream(StandardStream stream, const QString &text)
{
    // A reader that has gone (a pipe into a program that ended) must not
    // end the editor: the write fails with EPIPE instead of raising SIGPIPE,
    // and the line is dropped.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    Q_UNUSED(pipeSignalIgnored)
    // Straight to the file descriptor, not through the C library's stream:
    // a write that waits for a reader then holds no lock that the program's
    // exit would wait for.
    const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const QByteArray bytes = text.toUtf8();
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}
