// The built program with its standard output on a pipe whose reader has
// gone, as when it is piped into a program that ended: the lines it cannot
// write are dropped, and it goes on. And lines written as the program
// writes them into a pipe whose reader does not read: it still ends when it
// is done. Unix only: elsewhere there is no SIGPIPE.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class tst_ClosedPipe : public QObject
{
    Q_OBJECT

private slots:
    void outputToClosedPipe_data();
    void outputToClosedPipe();
    void readerThatDoesNotReadKeepsNothingRunning();
};

void tst_ClosedPipe::outputToClosedPipe_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("ends"); // by itself; else the window stays up

    QTest::newRow("help text") << QByteArrayList{"--help"} << true;
    QTest::newRow("runtype line, then the window") << QByteArrayList{"--runtype", "test"} << false;
}

void tst_ClosedPipe::outputToClosedPipe()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, ends);

    // How each write to standard output ended, from a shim preloaded into
    // the program: a write that killed it logs nothing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("writes.log"));
    const auto writes = [&log] {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]); // no reader: a write raises SIGPIPE unless it is ignored
    QByteArray program = ORVANEL_PROGRAM;
    std::vector<char *> argv{program.data()};
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // For the child alone, taken away again once it is started.
    ::setenv("STDOUTLOG_FILE", QFile::encodeName(log).constData(), 1);
    ::setenv("LD_PRELOAD", STDOUTLOG_LIBRARY, 1);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::signal(SIGPIPE, SIG_DFL); // as a shell starts it, whatever runs the test
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    ::unsetenv("STDOUTLOG_FILE");
    ::unsetenv("LD_PRELOAD");

    int status = 0;
    if (ends) {
        QCOMPARE(::waitpid(child, &status, 0), child);
    } else {
        // The first line is written as the window comes up; once the write
        // has failed, the program lives on.
        pid_t ended = 0;
        const auto settled = [&] { return !writes().isEmpty() || (ended = ::waitpid(child, &status, WNOHANG)) != 0; };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QVERIFY2(ended == 0 && ::waitpid(child, &status, WNOHANG) == 0, "ended by its first write");
        ::kill(child, SIGTERM);
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, "ended before it was stopped");
        QCOMPARE(writes(), QStringList{"failed 32"}); // EPIPE
        return;
    }
    QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QStringList tried = writes();
    QVERIFY(!tried.isEmpty());
    for (const QString &write : tried)
        QCOMPARE(write, QStringLiteral("failed 32")); // EPIPE
}

void tst_ClosedPipe::readerThatDoesNotReadKeepsNothingRunning()
{
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // Far more than a pipe holds (64 KB), written as the editor writes its
    // lines, into a pipe whose reader (this test) never reads.
    QByteArray helper = WRITELINES_HELPER;
    QByteArray count = "20000";
    std::vector<char *> argv{helper.data(), count.data(), nullptr};

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);

    // It waits a moment for a reader that reads, then ends.
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 10000 && ended == 0; waited += 50) {
        QTest::qSleep(50);
        ended = ::waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(pipeEnds[0]);
    QVERIFY2(ended == child, "still running 10 s after its work was done");
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(tst_ClosedPipe)
#include "tst_closedpipe.moc"
