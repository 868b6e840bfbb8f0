// The editor's lines on their way to a reader that is slow or does not read
// at all: the program goes on, and what the reader takes in is every line,
// in order.
#include "platform/consoleout.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <memory>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

class tst_ConsoleOut : public QObject
{
    Q_OBJECT

private slots:
    void readerThatDoesNotReadHoldsNothingUp_data();
    void readerThatDoesNotReadHoldsNothingUp();
};

namespace {

// Standard output goes into a pipe while it lives; the test reads its other
// end, or leaves it unread.
class StandardOutputPipe
{
public:
    StandardOutputPipe()
    {
        consoleout::waitUntilWritten();
#ifdef Q_OS_WIN
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        CreatePipe(&readEnd, &writeEnd, nullptr, kWindowsPipeSize);
        reader = readEnd;
        writer = writeEnd;
        saved = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
#else
        int ends[2];
        if (::pipe(ends) == 0) {
            readFd = ends[0];
            savedFd = ::dup(STDOUT_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
#endif
    }
    ~StandardOutputPipe()
    {
#ifdef Q_OS_WIN
        SetStdHandle(STD_OUTPUT_HANDLE, saved);
        CloseHandle(writer);
        CloseHandle(reader);
#else
        ::dup2(savedFd, STDOUT_FILENO);
        ::close(savedFd);
        ::close(readFd);
#endif
    }

    // The pipe holds all it can: a write to it now waits for the reader.
    bool full() const
    {
#ifdef Q_OS_WIN
        DWORD held = 0;
        return PeekNamedPipe(reader, nullptr, 0, nullptr, &held, nullptr) && held >= kWindowsPipeSize;
#else
        pollfd writeEnd{STDOUT_FILENO, POLLOUT, 0};
        return ::poll(&writeEnd, 1, 0) == 0;
#endif
    }

    // Reads until `size` bytes have come.
    QByteArray read(qint64 size)
    {
        QByteArray bytes;
        char buffer[65536];
        while (bytes.size() < size) {
#ifdef Q_OS_WIN
            DWORD got = 0;
            if (!ReadFile(reader, buffer, sizeof buffer, &got, nullptr) || got == 0)
                break;
#else
            const ssize_t got = ::read(readFd, buffer, sizeof buffer);
            if (got <= 0)
                break;
#endif
            bytes.append(buffer, int(got));
        }
        return bytes;
    }

private:
#ifdef Q_OS_WIN
    static constexpr DWORD kWindowsPipeSize = 4096;
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    HANDLE saved = nullptr;
#else
    int readFd = -1;
    int savedFd = -1;
#endif
};

} // namespace

void tst_ConsoleOut::readerThatDoesNotReadHoldsNothingUp_data()
{
    QTest::addColumn<bool>("batched");
    QTest::newRow("line by line") << false;
    QTest::newRow("in a batch") << true;
}

void tst_ConsoleOut::readerThatDoesNotReadHoldsNothingUp()
{
    QFETCH(bool, batched);

    // Far more than a pipe holds (4 to 64 KB): written directly, the first
    // lines would fill it and the next write would wait for the reader.
    const int lineCount = 20000;
    QByteArray expected;
    StandardOutputPipe pipe;
    {
        std::unique_ptr<consoleout::LineBatch> batch(batched ? new consoleout::LineBatch : nullptr);
        for (int i = 0; i < lineCount; ++i) {
            const QString line = QStringLiteral("第 %1 行 of the lines nobody reads yet").arg(i);
            consoleout::writeLine(line);
            expected += line.toUtf8();
#ifdef Q_OS_WIN
            expected += "\r\n";
#else
            expected += '\n';
#endif
        }
    }
    // Once the pipe is full the writing thread waits for the reader; the
    // program is told so instead of waiting with it.
    QTRY_VERIFY_WITH_TIMEOUT(pipe.full(), 10000);
    QVERIFY(!consoleout::waitUntilWritten(200));

    // A reader that comes now gets every line, in order.
    QByteArray received;
    std::thread reader([&] { received = pipe.read(expected.size()); });
    QTRY_VERIFY_WITH_TIMEOUT(consoleout::waitUntilWritten(), 30000);
    reader.join();
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
}

QTEST_GUILESS_MAIN(tst_ConsoleOut)
#include "tst_consoleout.moc"
