#include "support/stdoutcapture.h"

#include "platform/consoleout.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// The editor's lines are written by a thread of their own: each is waited
// for before standard output changes hands or is read.
StdoutCapture::StdoutCapture()
{
    consoleout::waitUntilWritten();
    std::fflush(stdout);
    file.open();
    savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    consoleout::waitUntilWritten();
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    // The test log went to the file as well; pass everything on.
    file.seek(0);
    const QByteArray captured = file.readAll();
    std::fwrite(captured.constData(), 1, size_t(captured.size()), stdout);
    std::fflush(stdout);
}

QStringList StdoutCapture::lines()
{
    // Lines that did not all go out would be compared as if they had.
    if (!consoleout::waitUntilWritten())
        return {QStringLiteral("<standard output was not written within the wait>")};
    std::fflush(stdout);
    file.seek(0);
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    // Windows breaks the lines with CR LF.
    QString text = QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    // Warnings that the test library logs on standard output are not the editor's.
    static const QStringList testLogPrefixes{QStringLiteral("QWARN  : "), QStringLiteral("QDEBUG : "),
                                             QStringLiteral("QINFO  : "), QStringLiteral("QSYSTEM: ")};
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) {
                                   return std::any_of(
                                       testLogPrefixes.cbegin(), testLogPrefixes.cend(),
                                       [&line](const QString &prefix) { return line.startsWith(prefix); });
                               }),
                lines.end());
    return lines;
}
