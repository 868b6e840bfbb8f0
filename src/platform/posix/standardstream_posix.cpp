// Standard streams on Linux and other Unix systems: UTF-8, LF line breaks.
#include "platform/standardstream.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// Descriptors 0, 1 and 2 found closed (`orvanel >&-`, as some launchers and
// service managers start programs) are opened on /dev/null. Otherwise the
// next file or connection opened takes the stream's number: the X connection
// gets descriptor 1 when only standard output is closed, and the X server
// takes the first line written there for requests, so that the window
// answers no more. Nothing before main keeps a descriptor open (the
// libraries' initialisers open a file for a moment at most), so main is early
// enough.
void prepareStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free number, the one just found closed. Not
        // closed on exec: programs started from the editor inherit it as
        // they would the streams it was given.
        if (::open("/dev/null", O_RDWR) < 0)
            return;
    }
}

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

void showStandardStream(StandardStream stream, const QString &text, const QString &)
{
    writeStandardStream(stream, text);
}
