#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// "--runtype VALUE" (or "=VALUE") and "-h"/"--help"; unambiguous prefixes of
// long options count. Help ends with status 0, an error with 2.
struct CommandLine {
    enum class Outcome { Run, ShowHelp, Fail };

    Outcome outcome = Outcome::Run;
    QString runtype;    // empty when the option is absent
    QString output;     // help for standard output, or usage and error for standard error
    int exitStatus = 0; // meaningful unless outcome is Run

    static CommandLine parse(const QString &programName, const QStringList &arguments);
};

#endif
