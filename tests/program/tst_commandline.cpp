/*
 * Runs CommandLine::parse over a table of argument lists and checks the outcome, the runtype
 * value, the exit status and the text to print. parse_data fills the table and parse runs once per
 * row, fetching the columns by name, so names and types must agree between the two. The outcome
 * decides which other columns count: runtype for Run, error for Fail, neither for ShowHelp.
 */
#include "commandline.h"

#include <QTest>

// QTest stores table cells by meta type, so the enum is registered before addColumn and QFETCH use
// it; the macro must stand at global scope.
Q_DECLARE_METATYPE(CommandLine::Outcome)

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void tst_CommandLine::parse_data()
{
    using Outcome = CommandLine::Outcome;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("runtype");
    QTest::addColumn<QString>("error"); // the last line of the error output

    QTest::newRow("nothing") << QStringList{} << Outcome::Run << QString() << QString();
    QTest::newRow("separate value") << QStringList{"--runtype", "dev"} << Outcome::Run << "dev" << QString();
    QTest::newRow("joined value") << QStringList{"--runtype=a b"} << Outcome::Run << "a b" << QString();
    // An empty value after the equals sign is still a value, unlike the bare "--runtype" below,
    // which fails.
    QTest::newRow("joined empty value") << QStringList{"--runtype="} << Outcome::Run << QString() << QString();
    // Only the first equals sign separates name from value, so "x=y" arrives whole.
    QTest::newRow("value with equals") << QStringList{"--runtype=x=y"} << Outcome::Run << "x=y" << QString();
    QTest::newRow("prefix") << QStringList{"--run", "v"} << Outcome::Run << "v" << QString();
    QTest::newRow("shortest prefix joined") << QStringList{"--r=v"} << Outcome::Run << "v" << QString();
    QTest::newRow("last one wins") << QStringList{"--runtype", "a", "--runtype", "b"} << Outcome::Run << "b"
                                   << QString();
    // A leading dash does not rule out a value: "-5" is taken, while "-h" in the same place counts
    // as an option and leaves --runtype without its argument.
    QTest::newRow("negative number value") << QStringList{"--runtype", "-5"} << Outcome::Run << "-5" << QString();
    QTest::newRow("chinese value") << QStringList{"--runtype", "测试"} << Outcome::Run << "测试" << QString();

    QTest::newRow("-h") << QStringList{"-h"} << Outcome::ShowHelp << QString() << QString();
    QTest::newRow("--help") << QStringList{"--help"} << Outcome::ShowHelp << QString() << QString();
    QTest::newRow("help prefix") << QStringList{"--he"} << Outcome::ShowHelp << QString() << QString();
    // Help wins although "stray" comes first, so an unknown argument must not end parsing at once.
    QTest::newRow("help after unknown") << QStringList{"stray", "-h"} << Outcome::ShowHelp << QString() << QString();

    QTest::newRow("missing value") << QStringList{"--runtype"} << Outcome::Fail << QString()
                                   << "orvanel: error: argument --runtype: expected one argument";
    QTest::newRow("option as value") << QStringList{"--runtype", "-h"} << Outcome::Fail << QString()
                                     << "orvanel: error: argument --runtype: expected one argument";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << Outcome::Fail << QString()
                                    << "orvanel: error: unrecognized arguments: --bogus";
    QTest::newRow("positional") << QStringList{"file.csv"} << Outcome::Fail << QString()
                                << "orvanel: error: unrecognized arguments: file.csv";
    // "--runtype a" is still consumed after the unknown option, so the message names -x alone.
    QTest::newRow("short unknown") << QStringList{"-x", "--runtype", "a"} << Outcome::Fail << QString()
                                   << "orvanel: error: unrecognized arguments: -x";
    // The name before the equals sign is just "--", a prefix of both long options.
    QTest::newRow("ambiguous prefix") << QStringList{"--=a"} << Outcome::Fail << QString()
                                      << "orvanel: error: ambiguous option: -- could match --help, --runtype";
    QTest::newRow("help with value") << QStringList{"--help=1"} << Outcome::Fail << QString()
                                     << "orvanel: error: argument -h/--help: ignored explicit argument '1'";
    // After a bare "--" the rest is positional, so --runtype is reported as unrecognized, not as
    // lacking a value.
    QTest::newRow("after double dash") << QStringList{"--", "--runtype"} << Outcome::Fail << QString()
                                       << "orvanel: error: unrecognized arguments: --runtype";
}

void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Outcome, outcome);
    QFETCH(QString, runtype);
    QFETCH(QString, error);

    const CommandLine result = CommandLine::parse(QStringLiteral("orvanel"), arguments);
    QCOMPARE(result.outcome, outcome);
    // Dropping empty parts discards the final line break, so a failure counts as exactly two
    // lines: usage, then error.
    const QStringList lines = result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    switch (outcome) {
    case CommandLine::Outcome::Run:
        QCOMPARE(result.runtype, runtype);
        QVERIFY(result.output.isEmpty());
        break;
    case CommandLine::Outcome::ShowHelp:
        QCOMPARE(result.exitStatus, 0);
        QCOMPARE(lines.value(0), QStringLiteral("usage: orvanel [-h] [--runtype RUNTYPE]"));
        QVERIFY(lines.contains(QStringLiteral("manual to this script")));
        break;
    case CommandLine::Outcome::Fail:
        QCOMPARE(result.exitStatus, 2);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.value(0), QStringLiteral("usage: orvanel [-h] [--runtype RUNTYPE]"));
        QCOMPARE(lines.value(1), error);
        break;
    }
}

// No application object is created, so these cases also need parse to work without one.
QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
