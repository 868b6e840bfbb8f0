/*
 * Turns the argument list into a CommandLine value: what to do, the text to print and the exit
 * status, while printing and exiting stay with the caller. parse() walks the arguments once, from
 * left to right. Help and a malformed option end the walk at once through help() and failure(),
 * whereas unknown arguments are gathered and refused only after the last one is read.
 */
#include "commandline.h"

#include <QRegularExpression>

namespace {

const QString kRuntype = QStringLiteral("--runtype");
const QString kHelp = QStringLiteral("--help");

QString usage(const QString &programName)
{
    return QStringLiteral("usage: %1 [-h] [--runtype RUNTYPE]\n").arg(programName);
}

QString helpText(const QString &programName)
{
    return usage(programName)
        + QStringLiteral("\n"
                         "manual to this script\n"
                         "\n"
                         "options:\n"
                         "  -h, --help         show this help message and exit\n"
                         "  --runtype RUNTYPE\n");
}

CommandLine help(const QString &programName)
{
    CommandLine result;
    result.outcome = CommandLine::Outcome::ShowHelp;
    result.output = helpText(programName);
    result.exitStatus = 0;
    return result;
}

CommandLine failure(const QString &programName, const QString &message)
{
    CommandLine result;
    result.outcome = CommandLine::Outcome::Fail;
    // Both values go in with one arg() call, so a "%1" typed by the user inside the message stays
    // as it is.
    result.output = usage(programName) + QStringLiteral("%1: error: %2\n").arg(programName, message);
    result.exitStatus = 2;
    return result;
}

// A value starting with "-" is an option unless it reads as a negative number.
bool looksLikeOption(const QString &argument)
{
    // "-5", "-.5" and "-1.5" read as numbers; "-5." and "-1e3" do not. The size test below lets a
    // lone "-" pass as a value.
    static const QRegularExpression negativeNumber(QStringLiteral("^-\\d+$|^-\\d*\\.\\d+$"));
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !negativeNumber.match(argument).hasMatch();
}

} // namespace

CommandLine CommandLine::parse(const QString &programName, const QStringList &arguments)
{
    CommandLine result;
    QStringList unrecognised;

    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Must come before the prefix tests: "--" begins both long options and would be reported
        // as ambiguous. A "--" with nothing after it is accepted.
        if (argument == QLatin1String("--")) {
            unrecognised += arguments.mid(i + 1);
            break;
        }
        if (argument == QLatin1String("-h"))
            return help(programName);
        if (!argument.startsWith(QLatin1String("--"))) {
            unrecognised += argument;
            continue;
        }

        // Only the first "=" splits, so "--runtype=a=b" gives "a=b".
        const int equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        // The option must start with the typed name, not the reverse: "--r" matches, "--runtypes"
        // does not.
        const bool runtype = kRuntype.startsWith(name);
        const bool helpOption = kHelp.startsWith(name);
        if (runtype && helpOption) {
            return failure(programName, QStringLiteral("ambiguous option: %1 could match --help, --runtype").arg(name));
        }
        if (helpOption) {
            if (equals >= 0) {
                return failure(
                    programName,
                    QStringLiteral("argument -h/--help: ignored explicit argument '%1'").arg(argument.mid(equals + 1)));
            }
            return help(programName);
        }
        if (!runtype) {
            unrecognised += argument;
            continue;
        }
        // A value after "=" skips the looksLikeOption() test, so "--runtype=-x" works. A repeated
        // option overwrites the earlier value.
        if (equals >= 0) {
            result.runtype = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1])) {
            result.runtype = arguments[++i];
        } else {
            return failure(programName, QStringLiteral("argument --runtype: expected one argument"));
        }
    }

    // Checked last, so "x --help" still shows help.
    if (!unrecognised.isEmpty())
        return failure(programName,
                       QStringLiteral("unrecognized arguments: %1").arg(unrecognised.join(QLatin1Char(' '))));
    return result;
}
