// Writes COUNT lines to standard output as the editor writes its lines, then
// ends as the editor does when its window closes: it waits for a reader that
// reads, and not for one that does not.
//
// Usage: orvanel_writelines COUNT
#include "platform/consoleout.h"

#include <QString>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const int count = std::atoi(argv[1]);
    for (int i = 0; i < count; ++i)
        consoleout::writeLine(QStringLiteral("第 %1 行, which no one may read").arg(i));
    consoleout::waitUntilWritten();
    return 0;
}
