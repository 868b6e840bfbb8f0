// Standard streams on Linux and other Unix systems: UTF-8, LF line breaks.
#include "platform/standardstream.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// Descriptors 0, 1 and 2 found closed are opened on /dev/null, lest the next file
// or connection take the number (README.md, "Using it"); main is early enough.
void prepareStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free number, this one; not O_CLOEXEC, as the
        // streams it stands for are inherited.
        if (::open("/dev/null", O_RDWR) < 0)
            return;
    }
}

void writeStandardStream(StandardStream stream, const QString &text)
{
    // A reader that has gone must not end the editor: EPIPE, not SIGPIPE.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    Q_UNUSED(pipeSignalIgnored)
    // Not through stdio: a write blocked on a reader would hold a lock that
    // exit() waits for.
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
