// From the UTF-16 command line: argv's ANSI code page loses what is outside
// it (Chinese on a Western desktop).
#include "platform/programarguments.h"

#include <windows.h>

#include <shellapi.h>

QStringList programArguments(int argc, char *argv[])
{
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    if (!wide)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
    return arguments;
}
