#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// The editor's command line: "--runtype VALUE" (or "--runtype=VALUE") and
// "-h"/"--help". Unambiguous prefixes of the long options count as the
// options. Parsing ends early on help (status 0) or on an error (status 2).
struct CommandLine {
    enum class Outcome { Run, ShowHelp, Fail };

    Outcome outcome = Outcome::Run;
    QString runtype;     // empty when the option is absent
    QString output;      // help text for standard output, or usage and error for standard error
    int exitStatus = 0;  // meaningful unless outcome is Run

    static CommandLine parse(const QString &programName, const QStringList &arguments);
};

#endif
