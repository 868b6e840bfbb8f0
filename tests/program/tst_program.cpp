// The built program, started as a process the way a user or a script starts it.
#include "format/csvformat.h"
#include "platform/linebreak.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void help_data();
    void help();
    void echoesRuntypeFirst_data();
    void echoesRuntypeFirst();
};

namespace {

// "orvanel", or "orvanel.exe" on Windows: usage lines name the program as it was started.
QString programName()
{
    return QFileInfo(QStringLiteral(ORVANEL_PROGRAM)).fileName();
}

// Standard output and error break lines as saved tables do.
QByteArray lineBreak()
{
    return platformLineBreak();
}

// The lines of a stream's text, without their line breaks.
QStringList linesOf(const QByteArray &text)
{
    return QString::fromUtf8(text).split(QString::fromLatin1(lineBreak()), Qt::SkipEmptyParts);
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

void tst_Program::refusesBadCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lastErrorLine");

    QTest::newRow("unknown option") << QStringList{"--verbose"}
                                    << programName() + ": error: unrecognized arguments: --verbose";
    QTest::newRow("a file name") << QStringList{"table.csv"}
                                 << programName() + ": error: unrecognized arguments: table.csv";
    QTest::newRow("runtype without value")
        << QStringList{"--runtype"} << programName() + ": error: argument --runtype: expected one argument";
}

void tst_Program::refusesBadCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lastErrorLine);

    // No display at all: a window or application object would abort the run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANEL_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(linesOf(program.readAllStandardError()),
             (QStringList{"usage: " + programName() + " [-h] [--runtype RUNTYPE]", lastErrorLine}));
}

void tst_Program::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help") << "--help";
    QTest::newRow("prefix --h") << "--h";
}

void tst_Program::help()
{
    QFETCH(QString, option);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANEL_PROGRAM), {option});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());
    const QStringList help = linesOf(program.readAllStandardOutput());
    QVERIFY2(!help.isEmpty() && help.first() == "usage: " + programName() + " [-h] [--runtype RUNTYPE]",
             qPrintable(help.join('\n')));
    QVERIFY(help.contains("manual to this script"));
    QVERIFY(!help.filter("-h, --help").isEmpty());
}

void tst_Program::echoesRuntypeFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::newRow("absent") << QStringList{} << lineBreak();
    QTest::newRow("separate") << QStringList{"--runtype", "测试 run"} << QByteArray("测试 run") + lineBreak();
    QTest::newRow("joined prefix") << QStringList{"--runt=prod"} << QByteArray("prod") + lineBreak();
}

void tst_Program::echoesRuntypeFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, firstLine);
    QProcess program;
    program.setProcessEnvironment(offscreen());
    program.start(QStringLiteral(ORVANEL_PROGRAM), arguments);
    QVERIFY(program.waitForStarted(10000));
    // The line arrives while the window is up: it is flushed as written.
    QTRY_COMPARE_WITH_TIMEOUT(program.bytesAvailable() >= firstLine.size(), true, 10000);
    QCOMPARE(program.readAllStandardOutput(), firstLine);
    QCOMPARE(program.state(), QProcess::Running);
    // a program on the offscreen platform has no window that Windows could ask to close
    program.kill();
    QVERIFY(program.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_program.moc"
